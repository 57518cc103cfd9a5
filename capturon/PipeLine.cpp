/*
 * Moves frames through a chain of stages, from a source to the last one, and hands the result to a
 * one-shot callback. runPass alternates accept and produce along the chain; deliverOnce adds the
 * last produce and the callback, and start repeats that on a thread. deliverOnce holds m_lock
 * throughout, even while the source blocks, so stopDelivering has to wake the source before
 * anything waits for that lock or thread.
 */
#include "PipeLine.h"

#include <map>

namespace capturon {

namespace {
std::mutex g_registryLock;
std::map<std::string, PipeLine::Factory>& registry()
{
    static std::map<std::string, PipeLine::Factory> stages;
    return stages;
}
} // namespace

// Hands the node over to the material. What the material held before is overwritten without a
// release, so the caller must have released it.
void PipeLineElem::fillPoolMaterial(FrameMaterial& material, PoolNode* node)
{
    material = FrameMaterial{};
    material.kind = kMaterialFrame;
    material.payload = node->buffer;
    material.producer = this;
    material.deleter = returnNodeToPool;
    material.deleterArg = node;
}

PooledOutputStage::~PooledOutputStage()
{
    PooledOutputStage::finit();
}

void PooledOutputStage::finit()
{
    if (m_pending && m_pending->owner)
        m_pending->owner->release(m_pending);
    m_pending = nullptr;
}

bool PooledOutputStage::produce(FrameMaterial& material)
{
    if (!m_pending)
        return false;
    fillPoolMaterial(material, m_pending);
    // The material owns the node now; keeping the pointer would let finit release it a second
    // time.
    m_pending = nullptr;
    return true;
}

void PipeLine::registerStage(const std::string& name, Factory factory)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    registry()[name] = factory;
}

PipeLine::PipeLine(std::unique_ptr<PipeAllocator> allocator) : m_allocator(std::move(allocator)) {}

PipeLine::~PipeLine()
{
    stop();
    dismantle();
}

PipeLineElem* PipeLine::createStage(const std::string& name)
{
    Factory factory = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        auto it = registry().find(name);
        if (it != registry().end())
            factory = it->second;
    }
    if (!factory)
        return nullptr;
    std::unique_ptr<PipeLineElem> stage = factory();
    if (!stage)
        return nullptr;
    stage->setPipeline(this);
    std::lock_guard<std::mutex> guard(m_lock);
    m_stages.push_back(std::move(stage));
    return m_stages.back().get();
}

void PipeLine::dismantle()
{
    // The source may still be asking later stages about frames: it stops before any goes.
    if (!m_stages.empty())
        m_stages.front()->stopDelivering();
    std::lock_guard<std::mutex> guard(m_lock);
    while (!m_stages.empty()) {
        m_stages.back()->finit();
        m_stages.pop_back();
    }
}

int PipeLine::runPass()
{
    // With three stages, a refusal by stage 1 gives 0, and an accept there without an output gives
    // 1.
    if (m_stages.empty() || !m_stages.front() || !m_stages.back())
        return -1;
    FrameMaterial material;
    if (!m_stages.front()->produce(material))
        return -1;
    ++m_framesIn;
    int reached = 0;
    for (size_t i = 1; i < m_stages.size(); ++i) {
        if (!m_stages[i]->accept(material))
            break;
        reached = static_cast<int>(i);
        // The last stage keeps its output, which deliverOnce fetches afterwards.
        if (i + 1 == m_stages.size())
            break;
        releaseMaterial(material);
        if (!m_stages[i]->produce(material))
            break;
    }
    releaseMaterial(material);
    return reached;
}

void PipeLine::deliverOnce(std::atomic<CapturonFrameCallback>& slot)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stages.empty())
        return;
    if (runPass() != static_cast<int>(m_stages.size()) - 1)
        return;
    FrameMaterial material;
    if (!m_stages.back()->produce(material))
        return;
    // One-shot: the user re-registers for the next frame.
    CapturonFrameCallback callback = slot.exchange(nullptr);
    const FrameHeader* frame = firstFrame(material, 0);
    if (callback && frame)
        callback(frame->data, frame->size, frame->width, frame->height, captureTimeMs(*frame));
    // The buffer may return to the pool here, so the callback's pixel pointer is good just for the
    // duration of the call.
    releaseMaterial(material);
    ++m_framesOut;
}

void PipeLine::start(std::atomic<CapturonFrameCallback>& slot)
{
    if (m_running.exchange(true))
        return;
    // The slot is held by reference and must outlive the thread.
    m_thread = std::thread([this, &slot] {
        while (m_running)
            deliverOnce(slot);
    });
}

void PipeLine::stop()
{
    if (!m_running.exchange(false))
        return;
    // Comes before the join, which would otherwise wait on a thread blocked in the source. The
    // callback runs on that thread, so it must not call stop.
    if (!m_stages.empty())
        m_stages.front()->stopDelivering();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace capturon
