/*
 * Chooses a target's sender by its type: webhook and ntfy targets post over HTTP through the
 * shared client, and every other type runs as a command.
 */
#include "notify/NotifySenders.h"

#include "notify/CommandSender.h"
#include "notify/HttpTargetSender.h"

std::unique_ptr<NotifySender> MakeNotifySender(const NotifyTarget& target,
                                               std::shared_ptr<HttpClient> client,
                                               NotifyLanguage language) {
    switch (target.type) {
    case NotifyTargetType::Webhook:
        // WebhookRequests builds the request maker from the target and the language up front.
        return std::make_unique<HttpTargetSender>(std::move(client),
                                                  WebhookRequests(target, language));
    case NotifyTargetType::Ntfy:
        return std::make_unique<HttpTargetSender>(std::move(client),
                                                  [target, language](const NotifyEvent& event) {
                                                      return NtfyRequest(target, event, language);
                                                  });
    // Every type not named above gets a CommandSender.
    default:
        return std::make_unique<CommandSender>(target);
    }
}
