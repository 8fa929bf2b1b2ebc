#include "KeychainStore.h"

#include "APIError.h"
#include "Utf8.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace {

/// One secure-storage operation, as the keychain thread runs it.
struct KeychainOp {
    enum class Kind { Save, Read, Remove };
    Kind kind = Kind::Read;
    QString service;
    QString account;
    QString text;
    /// Goes ahead of the operations waiting on other items (see KeychainStore::readFirst).
    bool first = false;

    [[nodiscard]] bool sameItem(const KeychainOp &other) const
    {
        return service == other.service && account == other.account;
    }
};

/// What the keychain thread hands back: the item's bytes for a read that found one.
struct KeychainOutcome {
    bool ok = false;
    QByteArray data;
};

struct LaterDelete {
    void operator()(QObject *object) const { object->deleteLater(); }
};

/// A coroutine waiting on one keychain operation. It is resumed once: with the outcome, or with none when the
/// application ends first.
struct Waiter {
    std::coroutine_handle<> handle;
    // The outcome reaches the awaiting thread through this object's events. It goes later than the coroutine's
    // frame, which may end inside that very delivery.
    std::unique_ptr<QObject, LaterDelete> context{new QObject};
    std::optional<KeychainOutcome> outcome;
};
using WaiterPtr = std::shared_ptr<Waiter>;

/// Runs keychain jobs one at a time, in the order they were handed in (a read wanted first aside), on a thread
/// of its own.
/// QtKeychain's jobs are asynchronous; without the order a read could overtake the save before it. The thread
/// keeps the Secret Service's first answer (loading its library, opening the D-Bus session: a hundred
/// milliseconds and more) from waiting on the main thread, which is busy loading the window at start.
class KeychainQueue : public QObject
{
public:
    static KeychainQueue &instance()
    {
        // Lives as long as the process, like its callers; its thread is stopped as the application ends.
        static KeychainQueue *const queue = [] {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("keychain"));
            auto *made = new KeychainQueue;
            made->moveToThread(thread);
            thread->start();
            qAddPostRoutine([] { instance().stop(); });
            return made;
        }();
        return *queue;
    }

    /// From any thread: runs the operation after those handed in before it (or, wanted first, after those on its
    /// own item and the earlier ones wanted first), then resumes the waiter in the
    /// thread of its context. False once the application has ended: nothing runs and the waiter goes on at once.
    bool enqueue(KeychainOp op, const WaiterPtr &waiter)
    {
        {
            QMutexLocker lock(&m_lock);
            if (m_stopped)
                return false;
            m_waiting.push_back(waiter);
        }
        QMetaObject::invokeMethod(
            this,
            [this, op = std::move(op), waiter = std::weak_ptr<Waiter>(waiter)]() mutable {
                qsizetype at = m_pending.size();
                if (op.first) {
                    // Behind every operation on its own item, so it still sees the saves handed in before it, and
                    // behind the earlier ones wanted first; ahead of the rest.
                    at = 0;
                    for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
                        if (m_pending.at(i).op.first || m_pending.at(i).op.sameItem(op)) {
                            at = i + 1;
                            break;
                        }
                    }
                }
                m_pending.insert(at, Pending{std::move(op), std::move(waiter)});
                startNext();
            },
            Qt::QueuedConnection);
        return true;
    }

    /// From any thread, in the order of enqueue: while holds are counted, nothing new starts.
    void hold(int delta)
    {
        {
            QMutexLocker lock(&m_lock);
            if (m_stopped)
                return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, delta] {
                m_holds += delta;
                startNext();
            },
            Qt::QueuedConnection);
    }

private:
    struct Pending {
        KeychainOp op;
        std::weak_ptr<Waiter> waiter;
    };

    static QKeychain::Job *makeJob(const KeychainOp &op)
    {
        QKeychain::Job *job = nullptr;
        switch (op.kind) {
        case KeychainOp::Kind::Save: {
            // WritePasswordJob replaces the item in place; deleting first would lose the old text when the
            // write fails.
            auto *write = new QKeychain::WritePasswordJob(op.service);
            write->setTextData(op.text);
            job = write;
            break;
        }
        case KeychainOp::Kind::Read: job = new QKeychain::ReadPasswordJob(op.service); break;
        case KeychainOp::Kind::Remove: job = new QKeychain::DeletePasswordJob(op.service); break;
        }
        // Insecure fallback stays off (QtKeychain's default): without a secure store the job fails instead
        // of writing the text to a plain file.
        job->setAutoDelete(false);
        job->setKey(op.account);
        return job;
    }

    void startNext()
    {
        if (m_running || m_holds > 0 || m_pending.isEmpty())
            return;
        m_current = m_pending.dequeue();
        m_running = makeJob(m_current.op);
        connect(m_running, &QKeychain::Job::finished, this, [this](QKeychain::Job *job) {
            if (job != m_running)
                return;
            KeychainOutcome outcome;
            outcome.ok = job->error() == QKeychain::NoError;
            if (outcome.ok && m_current.op.kind == KeychainOp::Kind::Read)
                outcome.data = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
            m_running = nullptr;
            job->deleteLater();
            if (const WaiterPtr waiter = m_current.waiter.lock()) {
                QMetaObject::invokeMethod(
                    waiter->context.get(),
                    [weak = m_current.waiter, outcome] {
                        if (const WaiterPtr target = weak.lock())
                            instance().settle(target, outcome);
                    },
                    Qt::QueuedConnection);
            }
            m_current = {};
            startNext();
        });
        m_running->start();
    }

    /// In the waiter's thread: resumes it, unless the end of the application already has.
    void settle(const WaiterPtr &waiter, std::optional<KeychainOutcome> outcome)
    {
        {
            QMutexLocker lock(&m_lock);
            const auto found = std::find(m_waiting.begin(), m_waiting.end(), waiter);
            if (found == m_waiting.end())
                return;
            m_waiting.erase(found);
        }
        waiter->outcome = std::move(outcome);
        waiter->handle.resume();
    }

    /// As the application ends (in its thread): stops the thread and resumes every waiter without an outcome,
    /// so no coroutine stays suspended with what its frame holds.
    void stop()
    {
        std::vector<WaiterPtr> waiting;
        {
            QMutexLocker lock(&m_lock);
            m_stopped = true;
            waiting.swap(m_waiting);
        }
        QThread *running = thread();
        running->quit();
        running->wait(QDeadlineTimer(5000));
        for (const WaiterPtr &waiter : waiting) {
            if (waiter->context->thread() != QThread::currentThread()) {
                QMetaObject::invokeMethod(
                    waiter->context.get(), [waiter] { waiter->handle.resume(); }, Qt::QueuedConnection);
                continue;
            }
            // No event loop runs from here on, so the context goes now, with any outcome still queued for it.
            const std::unique_ptr<QObject> context(waiter->context.release());
            waiter->handle.resume();
        }
    }

    QMutex m_lock;
    bool m_stopped = false;              ///< under m_lock
    std::vector<WaiterPtr> m_waiting;    ///< under m_lock: handed in and not yet resumed
    QQueue<Pending> m_pending;           ///< keychain thread only
    Pending m_current;                   ///< keychain thread only: the running job's
    QKeychain::Job *m_running = nullptr; ///< keychain thread only
    int m_holds = 0;                     ///< keychain thread only
};

/// Hands the operation to the keychain thread and resumes the awaiting coroutine in its own thread.
/// QCoro may copy an awaiter, so every copy shares one waiter.
class KeychainCall
{
public:
    explicit KeychainCall(KeychainOp op) : m_op(std::move(op)), m_waiter(std::make_shared<Waiter>()) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter->handle = handle;
        return KeychainQueue::instance().enqueue(std::move(m_op), m_waiter);
    }
    /// Throws the silent cancellation when the application ended first, so nothing after the call runs.
    KeychainOutcome await_resume()
    {
        if (!m_waiter->outcome)
            throw APIError::cancelled();
        return std::move(*m_waiter->outcome);
    }

private:
    KeychainOp m_op;
    WaiterPtr m_waiter;
};

QCoro::Task<> saveItem(QString service, QString text, QString account)
{
    KeychainCall call(KeychainOp{KeychainOp::Kind::Save, std::move(service), std::move(account), std::move(text)});
    co_await call;
}

QCoro::Task<std::optional<QString>> readItem(QString service, QString account, bool first = false)
{
    KeychainCall call(KeychainOp{KeychainOp::Kind::Read, std::move(service), std::move(account), {}, first});
    const KeychainOutcome outcome = co_await call;
    if (!outcome.ok)
        co_return std::nullopt;
    co_return decodeUtf8Strict(outcome.data);
}

QCoro::Task<> removeItem(QString service, QString account)
{
    KeychainCall call(KeychainOp{KeychainOp::Kind::Remove, std::move(service), std::move(account), {}});
    co_await call;
}

} // namespace

QCoro::Task<> KeychainStore::save(QString text, QString account) const
{
    return saveItem(m_service, std::move(text), std::move(account));
}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString account) const
{
    return readItem(m_service, std::move(account));
}

QCoro::Task<std::optional<QString>> KeychainStore::readFirst(QString account) const
{
    return readItem(m_service, std::move(account), true);
}

QCoro::Task<> KeychainStore::remove(QString account) const { return removeItem(m_service, std::move(account)); }

KeychainStore::Hold::Hold() { KeychainQueue::instance().hold(1); }

KeychainStore::Hold::~Hold() { KeychainQueue::instance().hold(-1); }
