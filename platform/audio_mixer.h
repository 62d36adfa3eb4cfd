// The audio mixer: per sound card, the lines the program adjusts (the
// recording destination, the microphone source, the speakers) and their
// volume controls, scaled to 0..65535. Over the ALSA simple mixer; in the
// null and none modes there is no mixer, and every call fails.
#pragma once

#include "platform/wave_format.h"

VR_DECLARE_HANDLE(HMIXER);
typedef HMIXER* LPHMIXER;

#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u

#define MIXERR_INVALLINE 1024u
#define MIXERR_INVALCONTROL 1025u

#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 0x00000004u
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN 0x00000007u
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE 0x00001003u
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u

#define MAXPNAMELEN 32
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

struct MIXERCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  CHAR szPname[MAXPNAMELEN];  // the card's name
  DWORD fdwSupport;
  DWORD cDestinations;
};

struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;  // asked for by MIXER_GETLINEINFOF_COMPONENTTYPE
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
};

struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  DWORD dwMinimum;
  DWORD dwMaximum;
};

struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  DWORD dwControlType;  // asked for by MIXER_GETLINECONTROLSF_ONEBYTYPE
  DWORD cControls;
  DWORD cbmxctrl;
  MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};

struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;  // 1: one value for every channel
  DWORD cMultipleItems;
  DWORD cbDetails;
  LPVOID paDetails;  // MIXERCONTROLDETAILS_UNSIGNED per channel
};

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT_PTR mixerId, MIXERCAPSA* caps, UINT size);
MMRESULT mixerOpen(LPHMIXER mixer, UINT mixerId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetLineInfoA(HMIXER mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXER mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXER mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS* details, DWORD flags);
