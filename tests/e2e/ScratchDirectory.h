#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& purpose)
        : m_path(std::filesystem::temp_directory_path() /
                 ("vek_" + purpose + "_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count)))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    static inline int s_count = 0;
    std::filesystem::path m_path;
};

// A FIFO with no writer. Should a reader block on it, a watchdog opens the writing end after
// a few seconds, so that a regression fails its test instead of hanging the suite.
class UnwrittenFifo {
public:
    explicit UnwrittenFifo(std::string path) : m_path(std::move(path))
    {
        if (::mkfifo(m_path.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make FIFO " << m_path;
        m_watchdog = std::thread([this] { Watch(); });
    }
    ~UnwrittenFifo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_watchdog.join();
        ::unlink(m_path.c_str());
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    const std::string& Path() const { return m_path; }
    // Whether a reader blocked on the FIFO and had to be released.
    bool ReaderBlocked() const { return m_released; }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(3), [this] { return m_done; })) return;
        while (!m_done) {
            const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                m_released = true;
                ::close(writer);
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
        }
    }

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_released{false};
    std::thread m_watchdog;
};
