#pragma once

#include "platform/win/LogonTask.h"

// A logon task store that holds nothing and changes nothing.
class NoLogonTask : public LogonTaskStore {
public:
    std::error_code Query(bool& exists) override {
        exists = false;
        return {};
    }
    std::error_code Register() override { return {}; }
    std::error_code Remove() override { return {}; }
};
