#pragma once
#include <cstdint>
#include <memory>

namespace Velto {

class Thread;

// A job: called with its user data; the result goes to the job's result slot.
using JobFunction = void* (*)(void* userData);

// Small pool of worker threads that runs batches of jobs. A batch is a job
// group: BeginGroup, SubmitJob for each job, then WaitForGroup, during which
// the waiting thread runs queued jobs itself. Jobs of one group may run in
// any order on any worker or on the waiting thread; a job writes only its own
// result slot. With no workers, jobs run at submission. Queued jobs leave in
// submission order. A worker that finds the queue empty watches it for a
// short while before it sleeps, so the jobs of a batch reach workers that are
// still awake without a system call; sleeping workers are woken one by the
// submitter and the rest by that worker. Submitting and taking jobs take no
// lock while fewer than 1024 jobs are queued.
class JobScheduler {
public:
    JobScheduler();
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Creates groupCount free groups and workerCount workers; worker i gets
    // processor hint firstProcessor + i (-1 for all when firstProcessor < 0).
    void Init(int workerCount, int groupCount, int firstProcessor);
    // Stops and joins the workers and frees the groups.
    void Shutdown();

    // A free group with both counts reset, or -1 (logged) when all are in use.
    int BeginGroup();
    // False for an invalid group ID (logged when there are workers), for a
    // null function, or when the job could not be queued.
    bool SubmitJob(int groupID, JobFunction function, void* userData, void** result);
    // Runs queued jobs on the calling thread until the queue is empty, waits
    // for the group's jobs to finish, and frees the group.
    void WaitForGroup(int groupID);
    // Takes one job off the queue and runs it. False when none was taken or
    // it was a stop job. Blocking waits for a job (watching, then sleeping).
    bool ProcessOneJob(bool blocking);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    struct JobGroup;
    struct Job;
    class PendingJobs;
    static void* WorkerLoop(void* scheduler);
    bool IsValidGroup(int groupID) const { return groupID >= 0 && groupID < m_GroupCount; }
    bool TakeJob(Job& job, bool blocking);
    void WakeOneSleeper();
    void PassWakeOn();
    bool TakeOneSleeper();

    std::unique_ptr<PendingJobs> m_Queue;
    std::unique_ptr<JobGroup[]> m_Groups;
    std::unique_ptr<Thread[]> m_Workers;
    int m_GroupCount = 0;
    int m_WorkerCount = 0;
};

// The engine's scheduler: one worker per processor beyond the first and four
// job groups. Created when graphics start and destroyed at shutdown; null
// outside that span.
void CreateJobScheduler();
JobScheduler* GetJobScheduler();
void DestroyJobScheduler();

} // namespace Velto
