#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The labels of `dialog` whose text does not fit their control as its font draws it: a
// one-line static or a button wider than its control (a check box's or radio button's text
// beside its box, a group's title within its frame), a wrapping static taller than its control.
// Each as "<text>: <needed> > <room> px".
std::vector<std::wstring> LabelsThatDoNotFit(HWND dialog);

// Every text of `dialog` (caption and children) that holds a CJK ideograph.
std::vector<std::wstring> ChineseTexts(HWND dialog);
// Every item of `menu` and its popups that holds a CJK ideograph.
std::vector<std::wstring> ChineseMenuItems(HMENU menu);
