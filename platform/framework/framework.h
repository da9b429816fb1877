// The application framework the program is written against: include this one
// header, as the program's sources would include the framework's.
#pragma once

#include "platform/framework/dialog.h"
#include "platform/framework/menu.h"
#include "platform/framework/winapp.h"
#include "platform/framework/wnd.h"
#include "platform/window/resources.h"
