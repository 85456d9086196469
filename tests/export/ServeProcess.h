#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

// `sorvanectl serve --simulate` on a loopback port the system chooses, ticking every 100 ms,
// with `extraArguments`; Ready() once it has said where it listens and answered a scrape.
class ServeProcess {
public:
    ServeProcess(const std::filesystem::path& directory,
                 std::vector<std::string> extraArguments = {});

    bool Ready() const { return m_port != 0; }
    std::uint16_t Port() const { return m_port; }
    ChildProcess& Process() { return *m_process; }
    std::string Output() const { return m_process->Output(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::uint16_t m_port = 0;
};
