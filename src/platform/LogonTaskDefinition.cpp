/*
 * Builds the Task Scheduler XML for the logon task as one string of fixed settings. The user and
 * the program path are escaped where they go into element text.
 */
#include "platform/LogonTaskDefinition.h"

#include <string_view>

namespace {

// Long enough for the shell to have put up its notification area.
constexpr std::string_view kLogonDelay = "PT30S";
// No limit: the program runs until the user ends it.
constexpr std::string_view kNoTimeLimit = "PT0S";
// The scheduler's own default (7) runs the task below normal priority.
constexpr std::string_view kNormalPriority = "5";

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string LogonTaskXml(const LogonTaskRequest& request) {
    const std::string user = Escaped(request.userId);
    std::string xml;
    xml += "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">";
    xml += "<RegistrationInfo><Description>Starts the Sorvane hardware monitor in the tray at "
           "logon.</Description></RegistrationInfo>";
    xml += "<Triggers><LogonTrigger><Enabled>true</Enabled><UserId>" + user + "</UserId><Delay>";
    xml += std::string(kLogonDelay) + "</Delay></LogonTrigger></Triggers>";
    // One escaped user both fires the trigger at logon and is the principal the task runs as. Its
    // id "Author" is the one the Actions element's Context names.
    xml += "<Principals><Principal id=\"Author\"><UserId>" + user + "</UserId>";
    xml += "<LogonType>InteractiveToken</LogonType><RunLevel>HighestAvailable</RunLevel>";
    xml += "</Principal></Principals>";
    // IgnoreNew: a logon while an earlier instance of the task still runs starts no second one.
    xml += "<Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>";
    xml += "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>";
    xml += "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>";
    xml += "<AllowHardTerminate>true</AllowHardTerminate><StartWhenAvailable>false"
           "</StartWhenAvailable><Enabled>true</Enabled>";
    xml += "<ExecutionTimeLimit>" + std::string(kNoTimeLimit) + "</ExecutionTimeLimit>";
    xml += "<Priority>" + std::string(kNormalPriority) + "</Priority></Settings>";
    xml +=
        "<Actions Context=\"Author\"><Exec><Command>\"" + Escaped(request.program) + "\"</Command>";
    // The argument goes in unescaped; it is a constant with no characters that need it.
    xml += "<Arguments>" + std::string(kLogonTaskArguments) + "</Arguments></Exec></Actions>";
    xml += "</Task>";
    return xml;
}
