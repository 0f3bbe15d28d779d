#pragma once

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The private JACK server of one benchmark or fuzz run: synchronous, on the dummy backend, named
// after the program's path, started and stopped by process id. The server ends with this
// process however it ends (a fuzz crash aborts without running destructors), so none is left
// running. Make it (static) before any MIDI client, so that it stops after the last retired
// client has gone at exit.
class JackServer
{
public:
    // Starts the server and points this process's MIDI clients at it; false, with the reason in
    // `error`, when it does not answer.
    bool start(const char *programPath, std::string *error)
    {
        char resolved[PATH_MAX];
        const std::string self = realpath(programPath, resolved) ? resolved : programPath;
        const std::string name = "trevalon-bench-" + std::to_string(std::hash<std::string>()(self) % 1000000000u);
        setenv("TREVALON_MIDI_API", "jack", 1);
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        const char *const args[] = {"jackd", "-n", name.c_str(), "-r", "-S", "-d", "dummy",
                                    "-r", "48000", "-p", "128", nullptr};
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execvp("jackd", const_cast<char *const *>(args));
            _exit(127);
        }
        if (m_pid < 0) {
            *error = "could not start jackd";
            m_pid = 0;
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                *error = "jackd did not start (Debian package jackd2)";
                return false;
            }
            if (std::system("jack_lsp >/dev/null 2>&1") == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *error = "the JACK server did not answer";
        return false;
    }

    ~JackServer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = 0;
};
