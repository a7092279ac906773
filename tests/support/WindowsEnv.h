#pragma once

// The tests set and clear environment variables with setenv and unsetenv. MinGW's C runtime
// has neither; on Windows they go through _putenv_s, which also updates the process's Win32
// environment. (Windows has no empty variables: an empty value removes the variable.)
#ifdef _WIN32
 #include <cstdlib>

inline int setenv (const char* name, const char* value, int overwrite)
{
    if (overwrite == 0 && std::getenv (name) != nullptr)
        return 0;
    return _putenv_s (name, value) == 0 ? 0 : -1;
}

inline int unsetenv (const char* name)
{
    return _putenv_s (name, "") == 0 ? 0 : -1;
}
#endif
