"""The 3D transition presets: value-store documents whose root is a
transition node 15006 with its surfaces "Object0", "Object1" ... (the first
drawn on top). Every preset shows the outgoing scene alone at progress 0 and
the incoming scene alone at progress 1.
"""
import math

HALF_TURN = math.pi
QUARTER_TURN = math.pi / 2

# Background modes.
PROJECT, SCENE_A, SCENE_B = -1, 0, 1
# Face pictures.
A, B = 0, 1
# FlipImage bits.
MIRROR_U, MIRROR_V = 0x001, 0x004


def fmt(value):
    if isinstance(value, (tuple, list)):
        return " ".join("%.8f" % v for v in value)
    return "%.8f" % value


def static(name, value):
    return '    <%s Type="Static" Value="%s"/>\n' % (name, fmt(value))


def linear(name, keys):
    body = "".join('      <Key%d Time="%.6f" Value="%s"/>\n' % (i, t, fmt(v)) for i, (t, v) in enumerate(keys))
    return '    <%s Type="Linear">\n%s    </%s>\n' % (name, body, name)


def surface(index, kind, values=None, tracks=""):
    attributes = "".join(' %s="%d"' % (k, v) for k, v in (values or {}).items())
    name = "Object%d" % index
    return '  <%s Type="%s"%s>\n%s  </%s>\n' % (name, kind, attributes, tracks, name)


def transition(name, background, surfaces):
    return '<SceneTrns hkID="15006" Name="%s" Background="%d">\n%s</SceneTrns>\n' % (
        name,
        background,
        "".join(surfaces),
    )


def flip(name, axis, flip_bits):
    turned = (HALF_TURN, 0, 0) if axis == "x" else (0, HALF_TURN, 0)
    tracks = linear("Orientation", [(0, (0, 0, 0)), (1, turned)]) + linear(
        "Position", [(0, (0.5, 0.5, 0)), (0.5, (0.5, 0.5, 0.35)), (1, (0.5, 0.5, 0))]
    )
    return transition(
        name, PROJECT, [surface(0, "Rectangle", {"FrontSurface": A, "BackSurface": B, "FlipImage": flip_bits}, tracks)]
    )


def door():
    # Hinged on its left edge, swinging away from the viewer, darker towards
    # its free edge as it turns; seen from the middle, the open door is a
    # wall on the left, so it fades at the end.
    tracks = (
        static("Offset", (0, 0.5, 0))
        + static("Position", (0, 0.5, 0))
        + linear("Orientation", [(0, (0, 0, 0)), (1, (0, -QUARTER_TURN, 0))])
        + linear("ShadingIntensity", [(0, 0), (1, 0.7)])
        + linear("Alpha", [(0, 1), (0.8, 1), (1, 0)])
    )
    return transition(
        "Door", SCENE_B, [surface(0, "Rectangle", {"FrontSurface": A, "BackSurface": A, "ShadingDirection": 0}, tracks)]
    )


def zoom_out():
    tracks = linear("Position", [(0, (0.5, 0.5, 0)), (1, (0.5, 0.5, 3))]) + linear("Alpha", [(0, 1), (0.7, 1), (1, 0)])
    return transition("Zoom out", SCENE_B, [surface(0, "Rectangle", {"FrontSurface": A, "BackSurface": A}, tracks)])


def zoom_in():
    tracks = linear("Position", [(0, (0.5, 0.5, 3)), (1, (0.5, 0.5, 0))]) + linear("Alpha", [(0, 0), (0.3, 1)])
    return transition("Zoom in", SCENE_A, [surface(0, "Rectangle", {"FrontSurface": B, "BackSurface": B}, tracks)])


def cube():
    # Two faces of a cube one frame width deep, turning about its centre
    # while it backs away and returns: A leaves to the right, B comes in
    # from the left. A side face is still seen from the middle, so the
    # faces fade in and out at the ends.
    centre = static("Offset", (0.5, 0.5, 0.5)) + linear(
        "Position", [(0, (0.5, 0.5, 0.5)), (0.5, (0.5, 0.5, 1.0)), (1, (0.5, 0.5, 0.5))]
    )
    leaving = (
        centre
        + linear("Orientation", [(0, (0, 0, 0)), (1, (0, -QUARTER_TURN, 0))])
        + linear("Alpha", [(0, 1), (0.85, 1), (1, 0)])
    )
    coming = (
        centre
        + linear("Orientation", [(0, (0, QUARTER_TURN, 0)), (1, (0, 0, 0))])
        + linear("Alpha", [(0, 0), (0.15, 1)])
    )
    return transition(
        "Cube",
        PROJECT,
        [
            surface(0, "Rectangle", {"FrontSurface": A, "BackSurface": A}, leaving),
            surface(1, "Rectangle", {"FrontSurface": B, "BackSurface": B}, coming),
        ],
    )


def fly_off():
    tracks = (
        linear("Position", [(0, (0.5, 0.5, 0)), (1, (1.3, 0.2, 1.5))])
        + linear("Orientation", [(0, (0, 0, 0)), (1, (0.4, 0.8, 0.6))])
        + linear("Alpha", [(0, 1), (1, 0)])
    )
    return transition("Fly off", SCENE_B, [surface(0, "Rectangle", {"FrontSurface": A, "BackSurface": A}, tracks)])


def picture_in_picture():
    incoming = (
        linear("Dimension", [(0, (0.3, 0.3)), (1, (1, 1))])
        + linear("Position", [(0, (0.78, 0.22, 0)), (1, (0.5, 0.5, 0))])
        + linear("Alpha", [(0, 0), (0.15, 1)])
    )
    outgoing = (
        linear("Dimension", [(0, (1, 1)), (1, (0.3, 0.3))])
        + linear("Position", [(0, (0.5, 0.5, 0)), (1, (0.22, 0.78, 0))])
        + linear("Alpha", [(0, 1), (0.85, 1), (1, 0)])
    )
    return transition(
        "Picture in picture",
        PROJECT,
        [
            surface(0, "Rectangle", {"FrontSurface": B, "BackSurface": B}, incoming),
            surface(1, "Rectangle", {"FrontSurface": A, "BackSurface": A}, outgoing),
        ],
    )


def flag():
    tracks = (
        linear("Degree", [(0, 0), (1, 1)])
        + static("Frequency", 0.4)
        + linear("Position", [(0, (0.5, 0.5, 0)), (0.4, (0.5, 0.5, 0)), (1, (0.5, 0.45, 2.5))])
        + linear("Alpha", [(0, 1), (0.6, 1), (1, 0)])
    )
    return transition(
        "Waving flag", SCENE_B, [surface(0, "Flag", {"FrontSurface": A, "BackSurface": A, "NumWaves": 3}, tracks)]
    )


def curtain():
    # Gathered to the left edge, which stays where it is.
    tracks = (
        linear("Degree", [(0, 0), (1, 1)])
        + static("Offset", (0, 0.5, 0))
        + static("Position", (0, 0.5, 0))
        + linear("Alpha", [(0, 1), (0.75, 1), (1, 0)])
    )
    values = {"FrontSurface": A, "BackSurface": A, "Axis": 1, "NumQuads": 8}
    return transition("Curtain", SCENE_B, [surface(0, "Curtain", values, tracks)])


def cylinder():
    tracks = (
        linear("Degree", [(0, 0), (0.6, 1)])
        + linear("Position", [(0, (0.5, 0.5, 0)), (0.6, (0.5, 0.5, 0)), (1, (1.6, 0.5, 0))])
        + linear("Alpha", [(0, 1), (0.8, 1), (1, 0)])
    )
    return transition("Cylinder roll", SCENE_B, [surface(0, "Cylinder", {"FrontSurface": A, "BackSurface": A}, tracks)])


def page_peel(name, direction, roll=0):
    # Peeled past the page's far edge by the end, so that none of it is left.
    tracks = linear("Degree", [(0, 0), (1, 1.15 if roll else 1.25)]) + static("AxisAngle", direction) + static(
        "Radius", 0.5
    )
    values = {"FrontSurface": A, "BackSurface": A, "Roll": roll}
    return transition(name, SCENE_B, [surface(0, "PagePeel", values, tracks)])


def presets():
    return {
        "3D Flip Vertical Axis": flip("Flip about the vertical axis", "y", MIRROR_U),
        "3D Flip Horizontal Axis": flip("Flip about the horizontal axis", "x", MIRROR_V),
        "3D Door": door(),
        "3D Zoom Out": zoom_out(),
        "3D Zoom In": zoom_in(),
        "3D Cube": cube(),
        "3D Fly Off": fly_off(),
        "3D Picture In Picture": picture_in_picture(),
        "3D Flag": flag(),
        "3D Curtain": curtain(),
        "3D Cylinder": cylinder(),
        # The sweep runs along (cos, -sin) with y down; the page lifts at its end.
        "3D Page Peel From Right": page_peel("Page peel from the right", 0.0),
        "3D Page Peel From Top": page_peel("Page peel from the top", QUARTER_TURN),
        "3D Page Peel From Left": page_peel("Page peel from the left", HALF_TURN),
        "3D Page Peel From Bottom": page_peel("Page peel from the bottom", 3 * QUARTER_TURN),
        "3D Page Roll Up": page_peel("Page roll-up", 3 * QUARTER_TURN, roll=1),
    }
