#pragma once

#include <memory>
#include <utility>

/// Held by a coroutine across co_await: tells whether the object it runs for still lives.
class LifetimeToken
{
public:
    [[nodiscard]] bool alive() const { return m_alive && *m_alive; }
    explicit operator bool() const { return alive(); }

private:
    friend class LifetimeGuard;
    explicit LifetimeToken(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
    std::shared_ptr<const bool> m_alive;
};

/**
 * The owner's side of LifetimeToken: a member that is ended first thing in the destructor. QPointer would be
 * cleared only in ~QObject, after the derived destructors have run, which is too late for a coroutine that
 * resumes while they run.
 */
class LifetimeGuard
{
public:
    LifetimeGuard() : m_alive(std::make_shared<bool>(true)) {}
    ~LifetimeGuard() { end(); }
    LifetimeGuard(const LifetimeGuard &) = delete;
    LifetimeGuard &operator=(const LifetimeGuard &) = delete;

    void end() { *m_alive = false; }
    [[nodiscard]] LifetimeToken token() const { return LifetimeToken(m_alive); }

private:
    std::shared_ptr<bool> m_alive;
};
