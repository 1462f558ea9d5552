// Ids that belong to the framework rather than to one program: the help
// command, the help failure prompt and the base of dialog help contexts.
// Plain macros only: the resource compiler reads this file too.
#pragma once

#define ID_HELP 0xE146
#define AFX_IDP_FAILED_TO_LAUNCH_HELP 0xF107
#define HID_BASE_RESOURCE 0x20000
