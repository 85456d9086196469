#pragma once

// Dialogs, menus, icons, strings.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN_DIALOG 102
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 129
#define IDR_TRAY_MENU 135
#define IDD_HISTORY 136
#define IDD_OPTIONS 137

// Main dialog controls.
#define IDC_CPU_TEMP 1000
#define IDC_SYS_TEMP 1001
#define IDC_CPU_VOLT 1002
#define IDC_CPU_FAN 1003
#define IDC_SYS_FAN 1007
#define IDC_12V 1008
#define IDC_MEM_VOLT 1009
#define IDC_CHIPSET_VOLT 1011

// History window controls.
#define IDC_HISTORY_PLOTS 1100
#define IDC_HISTORY_EMPTY 1101
#define IDC_HISTORY_5MIN 1102
#define IDC_HISTORY_1H 1103
#define IDC_HISTORY_24H 1104
#define IDC_HISTORY_RESET 1105
#define IDC_HISTORY_STATS 1106

// Options window controls.
#define IDC_OPT_CPU_TEMP_HIGH 1200
#define IDC_OPT_CPU_TEMP_CLEAR 1201
#define IDC_OPT_SYS_TEMP_HIGH 1202
#define IDC_OPT_SYS_TEMP_CLEAR 1203
#define IDC_OPT_V12_LOW 1204
#define IDC_OPT_V12_HIGH 1205
#define IDC_OPT_FAN_MIN_RPM 1206
#define IDC_OPT_CPU_TOLERANCE 1207
#define IDC_OPT_MEM_TOLERANCE 1208
#define IDC_OPT_GUARD_ENABLED 1209
#define IDC_OPT_GUARD_CRITICAL 1210
#define IDC_OPT_GUARD_HOLD 1211
#define IDC_OPT_LOG_ENABLED 1212
#define IDC_OPT_LOG_DIRECTORY 1213
#define IDC_OPT_LOG_BROWSE 1214
#define IDC_OPT_LOG_INTERVAL 1215
#define IDC_OPT_EXPORT_LISTEN 1216
#define IDC_OPT_EXPORT_TEXTFILE 1217
#define IDC_OPT_TEXTFILE_BROWSE 1218
#define IDC_OPT_LOG_KEEP_DAYS 1219

// The desktop: start at logon, the language (3500-3599).
#define IDC_OPT_START_AT_LOGON 3500
#define IDC_OPT_LANGUAGE 3501

// System-menu command.
#define IDM_ABOUTBOX 0x0010

// Menu commands.
#define ID_FILE_EXIT 32771
#define ID_CHIPSET_DEFAULT 32775
#define ID_CHIPSET_PLUS30 32776
#define ID_CHIPSET_PLUS60 32777
#define ID_CHIPSET_PLUS90 32778
#define ID_HELP_INSTRUCTIONS 32779
#define ID_CPU_DEFAULT 32780
#define ID_CPU_1340 32781
#define ID_CPU_1365 32782
#define ID_CPU_1390 32783
#define ID_CPU_1415 32784
#define ID_CPU_1440 32785
#define ID_CPU_1465 32786
#define ID_CPU_1490 32787
#define ID_CPU_1515 32788
#define ID_CPU_1540 32789
#define ID_MEM_DEFAULT 32790
#define ID_MEM_PLUS30 32791
#define ID_MEM_PLUS60 32792
#define ID_MEM_PLUS90 32793
#define ID_TRAY_SHOW 32796
#define ID_TRAY_EXIT 32797
#define ID_TRAY_TITLE 32798
#define ID_FILE_MINIMIZE 32799
#define ID_FILE_HISTORY 32800
#define ID_FILE_OPTIONS 32801
#define ID_TRAY_HISTORY 32802

// The tray menu's profile items, one per profile of the settings in their order.
#define ID_TRAY_PROFILE_FIRST 3400
#define ID_TRAY_PROFILE_LAST 3479

// The voltage profiles window, opened from the options window.
#define IDD_PROFILE_OPTIONS 3480
#define IDC_OPT_PROFILES 3481
#define IDC_PROFILE_LIST 3482
#define IDC_PROFILE_ADD 3483
#define IDC_PROFILE_REMOVE 3484
#define IDC_PROFILE_NAME 3485
#define IDC_PROFILE_CPU 3486
#define IDC_PROFILE_MEMORY 3487
#define IDC_PROFILE_CHIPSET 3488
#define IDC_PROFILE_START_ENABLED 3489
#define IDC_PROFILE_START_NAME 3490
#define IDC_PROFILE_RUN_SECONDS 3491

// Timer.
#define IDT_REFRESH 1

// The notifications window, opened from the options window: the targets and their fields.
#define IDD_NOTIFY_OPTIONS 3200
#define IDC_OPT_NOTIFY 3201
#define IDC_NOTIFY_LIST 3202
#define IDC_NOTIFY_ADD 3203
#define IDC_NOTIFY_REMOVE 3204
#define IDC_NOTIFY_NAME 3205
#define IDC_NOTIFY_TYPE 3206
#define IDC_NOTIFY_URL 3207
#define IDC_NOTIFY_TOKEN 3208
#define IDC_NOTIFY_TIMEOUT 3209
#define IDC_NOTIFY_CA_FILE 3210
#define IDC_NOTIFY_HEADERS 3211
#define IDC_NOTIFY_ARGV 3212
#define IDC_NOTIFY_TEST 3213
#define IDC_NOTIFY_ANSWERS 3214
// One check box per event kind, in NotifyEventKind's order (the test event has none).
#define IDC_NOTIFY_EVENT_FIRST 3220

// The sensors window, opened from the options window: each alarm's hold, then per sensor (in the
// readings' order) five fields from IDC_SENSOR_FIELD_FIRST + 5 x sensor: label, offset, scale,
// spike check, ignore.
#define IDD_SENSOR_OPTIONS 3300
#define IDC_OPT_SENSORS 3301
#define IDC_SENSOR_HOLD_FIRST 3302
#define IDC_SENSOR_FIELD_FIRST 3310
