#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <utility>

namespace Velto {

namespace {

constexpr size_t kLoadingThreadStackSize = 0x80000;
constexpr int kLoadingThreadProcessor = 1;
// The class a starting loading thread gets, whatever was set before.
constexpr int kStartPriority = kBelowNormalPriority;
// The longest an idle loading thread waits before it looks at its queue
// again; queuing work or stopping wakes it at once.
constexpr double kIdlePollSeconds = 0.1;
// StopThread's longest wait between the steps that let the thread reach its
// stop test.
constexpr double kStopPollSeconds = 0.01;
// The longest wait between the steps of a synchronous wait; every hand-over
// of the loading thread ends it at once.
constexpr double kLoadingStepWaitSeconds = 0.02;

PreloadManager* g_PreloadManager = nullptr;
// True while a main-thread step runs (main thread only).
bool g_InMainThreadStep = false;

// Marks a main-thread step for its duration.
class MainThreadStepScope {
public:
    MainThreadStepScope() : m_Outer(g_InMainThreadStep) { g_InMainThreadStep = true; }
    ~MainThreadStepScope() { g_InMainThreadStep = m_Outer; }
    MainThreadStepScope(const MainThreadStepScope&) = delete;
    MainThreadStepScope& operator=(const MainThreadStepScope&) = delete;

private:
    bool m_Outer;
};

} // namespace

PreloadManager::PreloadManager() = default;

PreloadManager::~PreloadManager()
{
    StopThread();
}

// ---- Queue ----

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_WorkQueued.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    // Held by the loading thread from Perform until the operation is finished.
    if (m_OperationMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_CurrentOperation != nullptr || !m_Queue.empty();
}

bool PreloadManager::HasMustCompleteOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_CurrentOperation != nullptr && m_CurrentOperation->GetMustCompleteNextFrame())
        return true;
    return std::any_of(m_Queue.begin(), m_Queue.end(),
                       [](PreloadManagerOperation* operation) { return operation->GetMustCompleteNextFrame(); });
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_Queue.empty())
        return nullptr;
    // The first of the highest priority: equal priorities keep their order.
    auto chosen = m_Queue.begin();
    for (auto it = m_Queue.begin() + 1; it != m_Queue.end(); ++it) {
        if ((*it)->GetPriority() > (*chosen)->GetPriority())
            chosen = it;
    }
    PreloadManagerOperation* const operation = *chosen;
    m_Queue.erase(chosen);
    m_CurrentOperation = operation;
    return operation;
}

// ---- Loading thread ----

void PreloadManager::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(priority);
}

double PreloadManager::GetIntegrationBudget(int priority)
{
    switch (priority) {
    case kLowPriority:
        return 0.002;
    case kBelowNormalPriority:
        return 0.004;
    case kNormalPriority:
        return 0.010;
    case kHighPriority:
        return 0.050;
    default:
        return 0.004;
    }
}

void* PreloadManager::LoadingThreadMain(void* manager)
{
    static_cast<PreloadManager*>(manager)->RunLoadingThread();
    return nullptr;
}

void PreloadManager::RunLoadingThread()
{
    AttachCurrentThreadToScripting(m_Domain);
    m_Domain = nullptr;
    while (!m_StopRequested.load()) {
        PreloadManagerOperation* const operation = TakeNextOperation();
        if (operation == nullptr) {
            m_WorkQueued.WaitFor(kIdlePollSeconds);
            continue;
        }
        m_OperationMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread()) {
            // The main thread integrates it and then posts the semaphore.
            m_AwaitingIntegration.store(operation);
            GetLoadingHandOverEvent().Signal();
            while (!m_IntegrationSemaphore.Wait())
                Thread::Sleep(kStopPollSeconds);   // a failed wait was logged; try again
        }
        {
            // The queue's reference moves to the finished list.
            Mutex::AutoLock lock(m_QueueMutex);
            m_Finished.push_back(operation);
            m_CurrentOperation = nullptr;
        }
        m_OperationMutex.Unlock();
        GetLoadingHandOverEvent().Signal();
    }
    m_LoopEnded.store(true);
    GetLoadingHandOverEvent().Signal();
    DetachCurrentThreadFromScripting();
}

// ---- Main thread ----

void PreloadManager::MainThreadStep()
{
    MainThreadStepScope step;
    if (!m_Thread.IsRunning() && !m_Stopping) {
        bool hasWork = false;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            hasWork = !m_Queue.empty();
        }
        if (hasWork) {
            m_Domain = GetCurrentScriptingDomain();
            m_StopRequested.store(false);
            m_LoopEnded.store(false);
            m_Thread.SetPriority(kStartPriority);
            m_Thread.Run(&PreloadManager::LoadingThreadMain, this, kLoadingThreadStackSize, kLoadingThreadProcessor);
        }
    }

    UploadPendingTextures();

    if (PersistentManager* const manager = GetPersistentManager())
        manager->ActivateThreadLoadedObjectsTimed(GetIntegrationBudget(m_Thread.GetPriority()));

    if (PreloadManagerOperation* const operation = m_AwaitingIntegration.exchange(nullptr)) {
        operation->IntegrateMainThread();
        m_IntegrationSemaphore.Post();
    }

    ProcessFinishedOperations();
}

void PreloadManager::WaitForAllOperations()
{
    while (HasPendingOperations()) {
        MainThreadStep();
        PersistentManager* const manager = GetPersistentManager();
        if (manager == nullptr || !manager->HasIntegrableObjects())
            SleepBetweenLoadingSteps();
    }
}

void PreloadManager::ProcessFinishedOperations()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* const operation : finished) {
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

void PreloadManager::StopThread()
{
    m_Stopping = true;
    m_StopRequested.store(true);
    m_WorkQueued.Signal();
    // Integrates what the thread may be waiting for, so it reaches its stop test.
    while (m_Thread.IsRunning() && !m_LoopEnded.load()) {
        MainThreadStep();
        GetLoadingHandOverEvent().WaitFor(kStopPollSeconds);
    }
    m_Thread.WaitForExit();
    m_Stopping = false;
    ProcessFinishedOperations();

    std::vector<PreloadManagerOperation*> abandoned;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        abandoned.swap(m_Queue);
    }
    // Their clean-ups run outside the queue mutex, like every completion.
    for (PreloadManagerOperation* const operation : abandoned) {
        operation->ClearCompletionCallback();
        operation->Release();
    }
    m_Domain = nullptr;
}

// ---- Free functions ----

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = new PreloadManager();
    return *g_PreloadManager;
}

void DeletePreloadManager()
{
    PreloadManager* const manager = std::exchange(g_PreloadManager, nullptr);
    delete manager;
}

void ShutDownLoadingThread()
{
    if (g_PreloadManager != nullptr)
        g_PreloadManager->StopThread();
}

void WaitForLoadingAndStopThread()
{
    if (g_PreloadManager == nullptr)
        return;
    if (g_InMainThreadStep) {
        VELTO_ERROR("The loading thread cannot be stopped while it waits for a level integration on the main thread");
        return;
    }
    g_PreloadManager->WaitForAllOperations();
    g_PreloadManager->StopThread();
}

void IntegrateLoadedOperations()
{
    PreloadManager& manager = GetPreloadManager();
    if (manager.HasMustCompleteOperation())
        manager.WaitForAllOperations();
    else
        manager.MainThreadStep();
}

void SleepBetweenLoadingSteps()
{
    GetLoadingHandOverEvent().WaitFor(kLoadingStepWaitSeconds);
}

} // namespace Velto
