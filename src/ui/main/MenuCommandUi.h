#pragma once

class CMenu;
class CWnd;

// Offers every item of `pPopupMenu`, which is about to open, to `owner`'s command-UI update
// handlers. A submenu entry is offered under the id of the submenu's first item and is never
// greyed; a normal item is never disabled for lacking a command handler. Handlers may remove
// items while the popup is walked.
void UpdateMenuCommandUi(CWnd& owner, CMenu* pPopupMenu);
