#!/usr/bin/env python3
"""Writes projects of one scene whose picture is embedded, in the XML form
(the seeds of project_pictures). Arguments: the output folder, then
picture:format pairs (the format is the stored picture format number)."""
import base64
import os
import sys

RESOURCE = "{11EEF6EB-B8E7-40A7-98CD-F96AF9FD1784}"
# The entry's element is named by its identifier, as the store writes names
# that XML does not allow (each other character as _<hex>_).
ENTRY = "_7b_11EEF6EB_2d_B8E7_2d_40A7_2d_98CD_2d_F96AF9FD1784_7d_"
TEMPLATE = """<?xml version="1.0"?>
<Project Flags="0" Version="16">
\t<Resources>
\t\t<{entry} FreeImageFormat="{format}" OrigImgData="{data}" OrigImgSize="{size}" ResID="{id}" ResImgBufferHeight="12" ResImgBufferWidth="16" ResImgModifTime="0" ResImgName="" ResourceType="1" />
\t</Resources>
\t<Scenes NbOfScenes="1">
\t\t<Scene0 Flags="0" ScNoOvlpLength="54000000" ScOvrlpLength="0">
\t\t\t<ResImage ResID="{id}" ResImgBufferHeight="12" ResImgBufferWidth="16" ResImgName="" ResourceType="1" />
\t\t</Scene0>
\t</Scenes>
</Project>
"""


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for pair in sys.argv[2:]:
        path, picture_format = pair.rsplit(":", 1)
        with open(path, "rb") as f:
            picture = f.read()
        text = TEMPLATE.format(format=picture_format, data=base64.b64encode(picture).decode(), size=len(picture),
                               id=RESOURCE, entry=ENTRY)
        name = "embedded-" + os.path.basename(path) + ".vxp"
        with open(os.path.join(folder, name), "w", encoding="ascii") as f:
            f.write(text)


main()
