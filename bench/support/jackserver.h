#pragma once

#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
//
// Where the environment asks for PipeWire (TREVALON_TEST_SERVER=pipewire, with PipeWire's libjack
// first on LD_LIBRARY_PATH, as CTest's PipeWire runs set them), the server is a private PipeWire
// instead: pipewire and wireplumber without D-Bus on PipeWire's dummy driver, reached through
// PipeWire's libjack. Their configuration and logs lie in the folder "<program path>-pipewire"
// (scripts/pipewire.sh writes the configuration), their sockets in a short runtime folder under
// /tmp (a socket's path holds at most 107 bytes, and a checkout may lie deep in a user's tree):
// TREVALON_PRIVATE_PIPEWIRE_RUNTIME where the build defines it (the tests), else one named after
// the user and the program's path. The name stays the same from run to run, so a run that was
// killed leaves no folder that the next one does not take again; stop() removes it.
class JackServer
{
public:
    static bool onPipeWire()
    {
        const char *server = std::getenv("TREVALON_TEST_SERVER");
        return server && std::string(server) == "pipewire";
    }

    JackServer() = default;
    JackServer(const JackServer &) = delete;
    JackServer &operator=(const JackServer &) = delete;
    ~JackServer() { stop(); }

    // How long start() waits for the server to answer, and one jack_lsp for its answer.
    static constexpr std::chrono::seconds startDeadline{10};
    static constexpr int jackLspSeconds = 5;

    // Starts the server and points this process's MIDI clients at it; false, with the reason in
    // `error`, when it does not answer within `startDeadline` (the server is then stopped). The
    // server's output goes to `logPath`, or nowhere when it is empty. `periodFrames`: the period
    // of jackd; PipeWire keeps its own default (1,024) unless another is asked for.
    bool start(const char *programPath, std::string *error, const std::string &logPath = {},
               unsigned periodFrames = 0)
    {
        char resolved[PATH_MAX];
        const std::string self = realpath(programPath, resolved) ? resolved : programPath;
        m_log = logPath;
        setenv("TREVALON_MIDI_API", "jack", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        if (onPipeWire())
            return startPipeWire(self, periodFrames, error);
        m_name = "trevalon-bench-" + std::to_string(std::hash<std::string>()(self) % 1000000000u);
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        const std::string period = std::to_string(periodFrames ? periodFrames : 128);
        const char *const args[] = {"jackd", "-n", m_name.c_str(), "-r", "-S", "-d", "dummy",
                                    "-r", "48000", "-p", period.c_str(), nullptr};
        m_pid = spawn(args, m_log);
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
        if (m_wpPid > 0) {
            const pid_t pid = m_wpPid;
            m_wpPid = 0;
            kill(pid, SIGTERM);
            if (!reaped(pid)) {
                kill(pid, SIGKILL);
                m_daemonLeft = !reaped(pid) || m_daemonLeft;
            }
        }
        if (onPipeWire()) {
            if (m_pid > 0) {
                const pid_t pid = m_pid;
                m_pid = 0;
                kill(pid, SIGTERM);
                if (!reaped(pid)) {
                    kill(pid, SIGKILL);
                    std::fprintf(stderr,
                                 "pipewire (pid %d) did not end within 5 s of SIGTERM: killed it\n",
                                 int(pid));
                    m_daemonLeft = !reaped(pid) || m_daemonLeft;
                }
            }
            removeRuntime();
            return;
        }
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

    // Ends the server at once (SIGKILL), as a crash or `kill -9` ends it: nothing of it says
    // goodbye to its clients. A killed jackd's slot is given back.
    void killNow()
    {
        for (pid_t *pid : {&m_wpPid, &m_pid}) {
            if (*pid <= 0)
                continue;
            kill(*pid, SIGKILL);
            m_daemonLeft = !reaped(*pid) || m_daemonLeft;
            *pid = 0;
        }
        if (!onPipeWire())
            reclaimSlot();
    }

    // Holds the server still (SIGSTOP), as a server that stalls; resume() lets it go on.
    void pause() const
    {
        if (m_pid > 0)
            kill(m_pid, SIGSTOP);
    }
    void resume() const
    {
        if (m_pid > 0)
            kill(m_pid, SIGCONT);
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
    // Starts `args` in a child that ends with this process, its output to `logPath` (nowhere when
    // empty, this process's own with "-"), with XDG_CONFIG_HOME `configHome` where one is given,
    // and in a process group of its own where `ownGroup` (so that what it starts can be stopped
    // with it); the child's process id, -1 when none could be made.
    static pid_t spawn(const char *const *args, const std::string &logPath,
                       const std::string &configHome = {}, bool ownGroup = false)
    {
        const bool inherit = logPath == "-";
        const char *const output = logPath.empty() ? "/dev/null" : logPath.c_str();
        const pid_t parent = getpid();
        // The child's environment is set here, before the fork: a child may only make
        // async-signal-safe calls before it runs the program.
        const char *const before = std::getenv("XDG_CONFIG_HOME");
        const std::string kept = before ? before : "";
        if (!configHome.empty())
            setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        const pid_t pid = fork();
        if (pid != 0 && !configHome.empty()) {
            if (before)
                setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
            else
                unsetenv("XDG_CONFIG_HOME");
        }
        if (pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            if (ownGroup)
                setpgid(0, 0);
            if (!inherit) {
                int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (out < 0)
                    out = open("/dev/null", O_WRONLY | O_CLOEXEC);
                dup2(out, 1);
                dup2(out, 2);
            }
            execvp(args[0], const_cast<char *const *>(args));
            _exit(127);
        }
        return pid;
    }

    // A private PipeWire in "<self>-pipewire" (see the class comment).
    bool startPipeWire(const std::string &self, unsigned periodFrames, std::string *error)
    {
        const char *libraries = std::getenv("LD_LIBRARY_PATH");
        if (!libraries || std::string(libraries).find("pipewire-0.3/jack") == std::string::npos) {
            *error = "PipeWire's libjack is not on LD_LIBRARY_PATH: run the test through CTest (its PipeWire run)";
            return false;
        }
        const std::string dir = self + "-pipewire";
#ifdef TREVALON_PRIVATE_PIPEWIRE_RUNTIME
        const std::string runtime = TREVALON_PRIVATE_PIPEWIRE_RUNTIME;
#else
        const std::string runtime = "/tmp/trevalon-pw-" + std::to_string(getuid()) + "-"
                                    + std::to_string(std::hash<std::string>()(self) % 1000000000u)
                                    + "-own";
#endif
        const std::string script = std::string(TREVALON_JACK_RECLAIM).substr(
                                       0, std::string(TREVALON_JACK_RECLAIM).rfind('/'))
                                   + "/pipewire.sh";
        const std::string quantum = periodFrames ? std::to_string(periodFrames) : std::string();
        const char *const configure[] = {"bash", script.c_str(), "configure", dir.c_str(),
                                         quantum.empty() ? nullptr : quantum.c_str(), nullptr};
        const char *const makeRuntime[] = {"bash", script.c_str(), "runtime", runtime.c_str(),
                                           nullptr};
        if (!runToEnd(configure, m_log.empty() ? std::string() : m_log + ".configure",
                      scriptDeadline)) {
            *error = "could not configure a private PipeWire in " + dir + " (" + script + ")";
            return false;
        }
        // The script refuses a folder that is a link or another user's, and says so in the log.
        if (!runToEnd(makeRuntime, m_log.empty() ? std::string() : m_log + ".runtime",
                      scriptDeadline)) {
            *error = "could not make the private PipeWire's runtime folder " + runtime + " ("
                     + script + ")"
                     + (m_log.empty() ? std::string() : "; see " + m_log + ".runtime");
            return false;
        }
        m_runtime = runtime;
        m_daemonLeft = false;
        m_name = "pipewire in " + runtime;
        // The daemons' socket lies in the runtime folder, where this process's clients look too;
        // their configuration is for them alone.
        setenv("PIPEWIRE_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("JACK_DEFAULT_SERVER", "pipewire-0", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("PIPEWIRE_REMOTE");
        m_configHome = dir + "/config";
        const char *const pipewire[] = {"pipewire", nullptr};
        m_pid = spawn(pipewire, m_log, m_configHome);
        if (m_pid < 0) {
            m_pid = 0;
            *error = "could not start pipewire";
            return false;
        }
        const std::string answers =
            "timeout -k 1 " + std::to_string(jackLspSeconds) + " jack_lsp >/dev/null 2>&1";
        const auto deadline = std::chrono::steady_clock::now() + startDeadline;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                *error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                             ? std::string("pipewire could not be run (Debian package pipewire)")
                             : "pipewire ended at start" + logNote();
                return false;
            }
            if (std::system(answers.c_str()) == 0) {
                const char *const wireplumber[] = {"wireplumber", nullptr};
                m_wpPid = spawn(wireplumber, m_log.empty() ? std::string() : m_log + ".wireplumber", m_configHome);
                if (m_wpPid < 0)
                    m_wpPid = 0;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *error = "pipewire (pid " + std::to_string(m_pid) + ") did not answer jack_lsp within "
                 + std::to_string(startDeadline.count()) + " s; stopped it" + logNote();
        stop();
        return false;
    }

public:
    // How long a helper script may run: the private PipeWire's configuration, and giving back one
    // server's slot (which starts and stops a jackd, each within its own deadline).
    static constexpr std::chrono::seconds scriptDeadline{30};
    static constexpr std::chrono::seconds reclaimDeadline{60};

    // Runs `args` in a process group of its own, its output to `logPath` (nowhere when empty, this
    // process's own with "-"), until it ends or `limit` has passed; then the group is killed.
    // Whether it ended by itself within `limit` and exited with 0.
    static bool runToEnd(const char *const *args, const std::string &logPath,
                         std::chrono::milliseconds limit)
    {
        const pid_t child = spawn(args, logPath, {}, true);
        if (child <= 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child)
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (ended < 0 && errno != EINTR)
                return false;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::fprintf(stderr, "%s did not end within %lld ms: killed it\n", args[0],
                     static_cast<long long>(limit.count()));
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        reaped(child);
        return false;
    }

private:
    // Removes the private PipeWire's runtime folder once no daemon of it is left (one that outlived
    // SIGKILL may still use it).
    void removeRuntime()
    {
        if (m_runtime.empty() || m_pid > 0 || m_wpPid > 0 || m_daemonLeft)
            return;
        std::error_code failed;
        std::filesystem::remove_all(m_runtime, failed);
        if (failed)
            std::fprintf(stderr, "could not remove the private PipeWire's runtime folder %s: %s\n",
                         m_runtime.c_str(), failed.message().c_str());
        m_runtime.clear();
    }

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

    // Gives back the slot a jackd of this name that did not end cleanly keeps (the script says what
    // it did on this process's output).
    void reclaimSlot()
    {
        const char *const args[] = {TREVALON_JACK_RECLAIM, m_name.c_str(), nullptr};
        runToEnd(args, "-", reclaimDeadline);
    }

    pid_t m_pid = 0;
    // PipeWire's session manager, beside pipewire, and the two's configuration folder.
    pid_t m_wpPid = 0;
    std::string m_configHome;
    // The private PipeWire's runtime folder while this object made it and has not removed it, and
    // whether a daemon that would not end may still be using it.
    std::string m_runtime;
    bool m_daemonLeft = false;
    std::string m_name;
    std::string m_log;
};
