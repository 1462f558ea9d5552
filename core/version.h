// One version for the command-line tool and the Windows program's resources.
// Plain macros only: the resource compiler reads this file too.
#pragma once

#define BANKSMITH_VERSION_MAJOR 1
#define BANKSMITH_VERSION_MINOR 0
#define BANKSMITH_VERSION_PATCH 0
#define BANKSMITH_VERSION_BUILD 1
#define BANKSMITH_VERSION_STRING "1.0.0.1"
