#pragma once

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The script that gives back the slot of a JACK server that did not end cleanly; its users
// define it from the source folder.
#ifndef TREVALON_JACK_RECLAIM
#error "TREVALON_JACK_RECLAIM must name scripts/jack-reclaim.sh"
#endif

// The private JACK server of one benchmark, fuzz or soak run: synchronous, on the dummy backend,
// named after the program's path, started and stopped by process id. The server ends with this
// process however it ends (a fuzz crash aborts without running destructors), so none is left
// running. Make it (static) before any MIDI client, so that it stops after the last retired
// client has gone at exit.
class JackServer
{
public:
    JackServer() = default;
    JackServer(const JackServer &) = delete;
    JackServer &operator=(const JackServer &) = delete;
    ~JackServer() { stop(); }

    // How long start() waits for the server to answer, and one jack_lsp for its answer.
    static constexpr std::chrono::seconds startDeadline{10};
    static constexpr int jackLspSeconds = 5;

    // Starts the server and points this process's MIDI clients at it; false, with the reason in
    // `error`, when it does not answer within `startDeadline` (the server is then stopped). The
    // server's output goes to `logPath`, or nowhere when it is empty.
    bool start(const char *programPath, std::string *error, const std::string &logPath = {})
    {
        char resolved[PATH_MAX];
        const std::string self = realpath(programPath, resolved) ? resolved : programPath;
        m_name = "trevalon-bench-" + std::to_string(std::hash<std::string>()(self) % 1000000000u);
        m_log = logPath;
        setenv("TREVALON_MIDI_API", "jack", 1);
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        const char *const args[] = {"jackd", "-n", m_name.c_str(), "-r", "-S", "-d", "dummy",
                                    "-r", "48000", "-p", "128", nullptr};
        const char *const output = m_log.empty() ? "/dev/null" : m_log.c_str();
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out < 0)
                out = open("/dev/null", O_WRONLY | O_CLOEXEC);
            dup2(out, 1);
            dup2(out, 2);
            execvp("jackd", const_cast<char *const *>(args));
            _exit(127);
        }
        if (m_pid < 0) {
            *error = "could not start jackd";
            m_pid = 0;
            return false;
        }
        const std::string server =
            "the JACK server '" + m_name + "' (jackd, pid " + std::to_string(m_pid) + ")";
        // jack_lsp itself can hang: a JACK client killed while it opened leaves libjack's metadata
        // lock held, and every later client then waits for it while it opens.
        const std::string answers =
            "timeout -k 1 " + std::to_string(jackLspSeconds) + " jack_lsp >/dev/null 2>&1";
        const auto deadline = std::chrono::steady_clock::now() + startDeadline;
        bool hung = false;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                *error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                             ? std::string("jackd could not be run (Debian package jackd2)")
                             : server + " ended at start" + logNote();
                return false;
            }
            const int answer = std::system(answers.c_str());
            if (answer == 0)
                return true;
            hung = WIFEXITED(answer) && WEXITSTATUS(answer) == 124;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *error =
            server + " did not answer jack_lsp within " + std::to_string(startDeadline.count())
            + " s"
            + (hung
                   ? " (jack_lsp itself hung: libjack's lock may be held by a JACK client that was killed)"
                   : "")
            + "; stopped it" + logNote();
        stop();
        return false;
    }

    // Stops the server: SIGTERM, at most 5 s for it to end, then SIGKILL and at most 5 s more. A
    // killed server keeps one of the machine's few server slots: the reclaim script gives it back.
    void stop()
    {
        if (m_pid <= 0)
            return;
        const pid_t pid = m_pid;
        m_pid = 0;
        kill(pid, SIGTERM);
        if (reaped(pid))
            return;
        kill(pid, SIGKILL);
        std::fprintf(
            stderr,
            "The JACK server '%s' (jackd, pid %d) did not end within 5 s of SIGTERM: killed it%s\n",
            m_name.c_str(), int(pid),
            reaped(pid) ? "" : ", and it did not end within 5 s of that either");
        reclaimSlot();
    }

    // The XRuns the server logged so far; -1 without a log.
    int xruns() const
    {
        std::ifstream file(m_log);
        if (m_log.empty() || !file)
            return -1;
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        int count = 0;
        for (std::size_t at = text.find("XRun"); at != std::string::npos; at = text.find("XRun", at + 4))
            ++count;
        return count;
    }

private:
    // Whether the child `pid` ended (and was reaped) within 5 s.
    static bool reaped(pid_t pid)
    {
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string logNote() const { return m_log.empty() ? std::string() : "; its output: " + m_log; }

    void reclaimSlot()
    {
        const char *const script = TREVALON_JACK_RECLAIM;
        const char *const name = m_name.c_str();
        const pid_t child = fork();
        if (child == 0) {
            execl(script, script, name, static_cast<char *>(nullptr));
            _exit(127);
        }
        if (child > 0)
            waitpid(child, nullptr, 0);
    }

    pid_t m_pid = 0;
    std::string m_name;
    std::string m_log;
};
