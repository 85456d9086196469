#pragma once

#include "ui/notices/AlarmNotices.h"

#include <windows.h>

#include <shellapi.h>

// The shell's record that shows `notice` as a warning balloon over the tray icon `iconId` of
// `window`, for a NIM_MODIFY of that icon. The texts are cut to the record's fields.
NOTIFYICONDATAW BalloonRecord(HWND window, UINT iconId, const Notice& notice);
