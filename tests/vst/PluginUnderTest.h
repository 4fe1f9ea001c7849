// What the plug-in tests share: the built plug-in's path (VELTO_PLUGIN_PATH,
// set by CMake), the counts a host must see, and a HOME of the test's own so
// the plug-in's preferences never touch the real home folder.
#pragma once

#include "Velto/process/ParameterIndex.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

const int kcPluginParameters = kcParameters;
// Every bank holds 24 programs.
const int kcPluginPrograms = 24;

// Points HOME at a fresh folder for the object's lifetime, then removes it
// and restores the previous HOME.
class ScopedHome
{
public:
    ScopedHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-vst-home-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        if (const char* szOld = std::getenv("HOME"))
        {
            m_bHadOld = true;
            m_old = szOld;
        }
        setenv("HOME", m_path.c_str(), 1);
    }

    ~ScopedHome()
    {
        if (m_bHadOld)
            setenv("HOME", m_old.c_str(), 1);
        else
            unsetenv("HOME");
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }

    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_old;
    bool m_bHadOld = false;
};
