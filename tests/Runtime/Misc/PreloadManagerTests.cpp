#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ScopedObject;

// What the operations did, in order, from either thread.
class EventLog {
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// An operation that records its steps; it may hand itself to the main thread,
// signal when it was performed and queue a follow-up when it is integrated.
class TestOperation final : public PreloadManagerOperation {
public:
    TestOperation(EventLog& log, std::string name, int priority = 0) : m_Log(log), m_Name(std::move(name))
    {
        SetPriority(priority);
    }

    void Perform() override
    {
        m_Log.Add(m_Name + ": perform");
        if (!integrates)
            SetDone();
        if (performed != nullptr)
            performed->Post();
        if (proceed != nullptr)
            proceed->Wait();
    }
    void IntegrateMainThread() override
    {
        m_Log.Add(m_Name + ": integrate");
        if (queueWhenIntegrated != nullptr)
            GetPreloadManager().AddToQueue(queueWhenIntegrated);
        if (stopWhenIntegrated)
            WaitForLoadingAndStopThread();
        SetDone();
    }
    bool HasIntegrateMainThread() override { return integrates; }
    bool GetMustCompleteNextFrame() override { return mustComplete; }

    bool integrates = false;
    bool mustComplete = false;
    bool stopWhenIntegrated = false;
    Semaphore* performed = nullptr;
    // When set, Perform waits for it after signalling, so the test decides
    // which main-thread step sees the operation ready for integration.
    Semaphore* proceed = nullptr;
    PreloadManagerOperation* queueWhenIntegrated = nullptr;
    bool* destroyed = nullptr;

private:
    ~TestOperation() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    EventLog& m_Log;
    std::string m_Name;
};

// Completion callbacks record into the log their owner was given as user data.
struct Waiter {
    EventLog* log;
    std::string name;
};
void OnCompleted(Object*, void* userData)
{
    Waiter* const waiter = static_cast<Waiter*>(userData);
    waiter->log->Add(waiter->name + ": completed");
}
void OnCleanup(void* userData)
{
    Waiter* const waiter = static_cast<Waiter*>(userData);
    waiter->log->Add(waiter->name + ": cleanup");
}

class PreloadManagerTests : public testing::Test {
protected:
    PreloadManagerTests() { Testing::InitializeObjectModelForTests(); }
    ~PreloadManagerTests() override { DeletePreloadManager(); }

    TestOperation* Queue(const std::string& name, int priority = 0)
    {
        TestOperation* const operation = new TestOperation(m_Log, name, priority);
        GetPreloadManager().AddToQueue(operation);
        operation->Release();   // the queue's reference remains
        return operation;
    }

    EventLog m_Log;
};

TEST_F(PreloadManagerTests, OperationsRunByPriorityThenInOrder)
{
    Queue("low 1", 0);
    Queue("high 1", 4);
    Queue("low 2", 0);
    Queue("high 2", 4);
    Queue("middle", 2);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(m_Log.Get(), (std::vector<std::string>{"high 1: perform", "high 2: perform", "middle: perform",
                                                     "low 1: perform", "low 2: perform"}));
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
}

TEST_F(PreloadManagerTests, IntegrationBudgetsFollowThePriorityClass)
{
    struct Case {
        int priority;
        double seconds;
    };
    constexpr Case kCases[] = {{0, 0.002}, {1, 0.004}, {2, 0.010}, {4, 0.050}, {3, 0.004}, {-1, 0.004}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.priority);
        EXPECT_DOUBLE_EQ(PreloadManager::GetIntegrationBudget(c.priority), c.seconds);
    }

    // A priority set before the thread starts is replaced by 1 when it starts.
    PreloadManager& manager = GetPreloadManager();
    manager.SetThreadPriority(kHighPriority);
    Queue("first");
    manager.MainThreadStep();
    EXPECT_TRUE(manager.IsThreadRunning());
    EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority);
    EXPECT_DOUBLE_EQ(PreloadManager::GetIntegrationBudget(manager.GetThreadPriority()), 0.004);
    manager.SetThreadPriority(kHighPriority);
    EXPECT_EQ(manager.GetThreadPriority(), kHighPriority);
    manager.WaitForAllOperations();
}

TEST_F(PreloadManagerTests, CompletionRunsOnTheMainThreadAfterIntegration)
{
    TestOperation* const plain = Queue("plain");
    TestOperation* const integrated = Queue("integrated");
    integrated->integrates = true;
    Waiter plainWaiter{&m_Log, "plain waiter"};
    Waiter integratedWaiter{&m_Log, "integrated waiter"};
    ScopedObject<Object> owner = ScopedObject<Object>(CreateObjectOfClass(ClassIDs::EditorExtension));
    plain->SetCompletionCallback(&OnCompleted, owner.Get(), &plainWaiter, &OnCleanup);
    integrated->SetCompletionCallback(&OnCompleted, owner.Get(), &integratedWaiter, &OnCleanup);

    PreloadManager& manager = GetPreloadManager();
    manager.WaitForAllOperations();
    // The last operation may finish after the final step; its completion
    // comes with the next one.
    manager.ProcessFinishedOperations();
    // The two operations' events interleave across the threads; each keeps its order.
    const auto eventsOf = [this](const std::string& name) {
        std::vector<std::string> events;
        for (const std::string& event : m_Log.Get()) {
            if (event.rfind(name, 0) == 0)
                events.push_back(event);
        }
        return events;
    };
    EXPECT_EQ(eventsOf("plain"), (std::vector<std::string>{"plain: perform", "plain waiter: completed",
                                                          "plain waiter: cleanup"}));
    EXPECT_EQ(eventsOf("integrated"),
              (std::vector<std::string>{"integrated: perform", "integrated: integrate", "integrated waiter: completed",
                                        "integrated waiter: cleanup"}));
}

TEST_F(PreloadManagerTests, AWaiterWhoseOwnerIsGoneGetsOnlyItsCleanup)
{
    TestOperation* const operation = Queue("operation");
    Waiter waiter{&m_Log, "waiter"};
    Object* const owner = CreateObjectOfClass(ClassIDs::EditorExtension);
    operation->SetCompletionCallback(&OnCompleted, owner, &waiter, &OnCleanup);
    DeleteObjectInstance(owner);
    GetPreloadManager().WaitForAllOperations();
    GetPreloadManager().ProcessFinishedOperations();
    EXPECT_EQ(m_Log.Get(), (std::vector<std::string>{"operation: perform", "waiter: cleanup"}));
}

TEST_F(PreloadManagerTests, TheQueueKeepsAnOperationAliveUntilItsCompletion)
{
    bool destroyed = false;
    TestOperation* const operation = new TestOperation(m_Log, "operation");
    operation->destroyed = &destroyed;
    GetPreloadManager().AddToQueue(operation);
    EXPECT_EQ(operation->GetRefCount(), 2);
    operation->Release();   // the creator lets go while it is queued
    EXPECT_FALSE(destroyed);
    GetPreloadManager().WaitForAllOperations();
    GetPreloadManager().ProcessFinishedOperations();
    EXPECT_TRUE(destroyed);
}

TEST_F(PreloadManagerTests, AMustCompleteOperationIsFinishedByTheNextPass)
{
    TestOperation* const background = Queue("background");
    background->integrates = true;
    TestOperation* const urgent = Queue("urgent");
    urgent->integrates = true;
    urgent->mustComplete = true;
    urgent->Retain();
    IntegrateLoadedOperations();
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    EXPECT_EQ(m_Log.Get(), (std::vector<std::string>{"background: perform", "background: integrate", "urgent: perform",
                                                     "urgent: integrate"}));
    urgent->Release();
}

TEST_F(PreloadManagerTests, StoppingWhileTheThreadWaitsForIntegrationIntegratesThenJoins)
{
    Semaphore performed;
    Semaphore proceed;
    TestOperation* const waiting = Queue("waiting");
    waiting->integrates = true;
    waiting->performed = &performed;
    waiting->proceed = &proceed;
    // Queued during the integration, after the stop was asked for: it never runs.
    TestOperation* const late = new TestOperation(m_Log, "late");
    waiting->queueWhenIntegrated = late;
    Waiter lateWaiter{&m_Log, "late waiter"};
    late->SetCompletionCallback(&OnCompleted, nullptr, &lateWaiter, &OnCleanup);

    PreloadManager& manager = GetPreloadManager();
    manager.MainThreadStep();   // starts the thread
    ASSERT_TRUE(performed.Wait());
    // The step that started the thread is over, so only StopThread's own
    // steps can integrate the operation: after the stop was asked for.
    proceed.Post();
    manager.StopThread();
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_EQ(m_Log.Get(),
              (std::vector<std::string>{"waiting: perform", "waiting: integrate", "late waiter: cleanup"}));
    EXPECT_FALSE(manager.HasPendingOperations());
    EXPECT_EQ(late->GetRefCount(), 1) << "the queue let go of it";
    late->Release();

    // A later step starts the thread again.
    Queue("again");
    manager.WaitForAllOperations();
    EXPECT_EQ(m_Log.Get().back(), "again: perform");
}

// A bound only a lost wake-up reaches: the hand-overs signal at once.
constexpr double kHandOverBoundSeconds = 10.0;

TEST_F(PreloadManagerTests, TheLoadingThreadWakesTheMainThreadAtEachHandOver)
{
    TestOperation* const operation = Queue("operation");
    operation->integrates = true;
    ThreadEvent& handOver = GetLoadingHandOverEvent();
    handOver.WaitFor(0.0);   // forget an earlier test's hand-over

    PreloadManager& manager = GetPreloadManager();
    manager.MainThreadStep();   // starts the thread
    ASSERT_TRUE(handOver.WaitFor(kHandOverBoundSeconds)) << "woken to integrate the operation";
    manager.MainThreadStep();
    EXPECT_EQ(m_Log.Get(), (std::vector<std::string>{"operation: perform", "operation: integrate"}));
    ASSERT_TRUE(handOver.WaitFor(kHandOverBoundSeconds)) << "woken when it is finished";
    EXPECT_FALSE(manager.HasPendingOperations());

    // Stopping wakes the idle thread and is woken by its end.
    manager.StopThread();
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST_F(PreloadManagerTests, StoppingFromInsideAnIntegrationIsRefused)
{
    // The loading thread waits for this very integration: waiting for it would never end.
    TestOperation* const operation = Queue("operation");
    operation->integrates = true;
    operation->stopWhenIntegrated = true;
    Testing::ConsoleCapture capture;
    GetPreloadManager().WaitForAllOperations();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("cannot be stopped"), std::string::npos);
    EXPECT_TRUE(GetPreloadManager().IsThreadRunning());
}

TEST_F(PreloadManagerTests, ShutDownWithoutAManagerDoesNothing)
{
    DeletePreloadManager();
    Testing::ConsoleCapture capture;
    ShutDownLoadingThread();
    WaitForLoadingAndStopThread();
    EXPECT_TRUE(capture.Reports().empty());
}

} // namespace
} // namespace Velto
