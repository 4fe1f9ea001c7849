// A fresh temporary folder made the current directory for a test's lifetime,
// for code that writes into the current directory: the test reads what was
// written there, and the folder goes, with its files, when the test ends.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

class CWorkingFolder
{
public:
    // Empty Path() when the folder could not be made or entered.
    explicit CWorkingFolder(const char* szPrefix)
    {
        std::string sTemplate = std::string("/tmp/") + szPrefix + "-XXXXXX";
        char szHere[4096];
        if (mkdtemp(sTemplate.data()) == nullptr || getcwd(szHere, sizeof szHere) == nullptr)
            return;
        m_sHere = szHere;
        if (chdir(sTemplate.c_str()) == 0)
            m_sFolder = sTemplate;
        else
            rmdir(sTemplate.c_str());
    }
    ~CWorkingFolder()
    {
        if (m_sFolder.empty())
            return;
        if (chdir(m_sHere.c_str()) != 0)
            std::perror("back to the working folder");
        for (const std::string& sName : Files())
            std::remove((m_sFolder + "/" + sName).c_str());
        rmdir(m_sFolder.c_str());
    }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

    const std::string& Path() const { return m_sFolder; }

    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> v;
        if (DIR* pDir = opendir(m_sFolder.c_str()))
        {
            while (dirent* pEntry = readdir(pDir))
                if (pEntry->d_name[0] != '.')
                    v.push_back(pEntry->d_name);
            closedir(pDir);
        }
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    std::string m_sFolder;
    std::string m_sHere;
};
