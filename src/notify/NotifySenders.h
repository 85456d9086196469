#pragma once

#include "notify/HttpClient.h"
#include "notify/NotifyMessage.h"
#include "notify/NotifySender.h"
#include "settings/NotifySettings.h"

#include <memory>

// The sender of a target of any type, its HTTP requests through `client`.
std::unique_ptr<NotifySender> MakeNotifySender(const NotifyTarget& target,
                                               std::shared_ptr<HttpClient> client,
                                               NotifyLanguage language);
