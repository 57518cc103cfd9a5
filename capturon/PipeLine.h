#pragma once

#include "Capturon.h"
#include "FrameMaterial.h"
#include "PreAllocBuffers.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capturon {

class PipeLine;

// One processing stage. accept takes an input (true: an output exists or may exist);
// produce fills a material with the output (false: none).
class PipeLineElem {
public:
    virtual ~PipeLineElem() = default;
    virtual bool init(const void* config) = 0;
    virtual void finit() = 0;
    virtual bool accept(FrameMaterial& material) = 0;
    virtual bool produce(FrameMaterial& material) = 0;
    // Sources: stop delivering and wake a blocked produce, before the pipeline lock is taken.
    virtual void stopDelivering() {}

    PipeLine* pipeline() const { return m_pipeline; }
    void setPipeline(PipeLine* pipeline) { m_pipeline = pipeline; }

protected:
    // A one-frame material over a pool node that goes back to the pool on the last release.
    void fillPoolMaterial(FrameMaterial& material, PoolNode* node);

private:
    PipeLine* m_pipeline = nullptr;
};

// A stage that turns each accepted frame into one new pool frame, held until produced.
class PooledOutputStage : public PipeLineElem {
public:
    ~PooledOutputStage() override;
    void finit() override;
    bool produce(FrameMaterial& material) override;

protected:
    PoolNode* m_pending = nullptr;
};

class PipeLine {
public:
    using Factory = std::unique_ptr<PipeLineElem> (*)();

    static void registerStage(const std::string& name, Factory factory);

    explicit PipeLine(std::unique_ptr<PipeAllocator> allocator);
    ~PipeLine();

    // Null when the name is not registered.
    PipeLineElem* createStage(const std::string& name);
    // Finishes and destroys the stages, last first.
    void dismantle();

    PipeAllocator& allocator() { return *m_allocator; }
    PipeLineElem* stage(size_t index) const { return m_stages[index].get(); }

    // One pass from the source; returns the index of the furthest stage reached, -1 for none.
    int runPass();
    // One pass plus delivery of the last stage's output to the slot's callback (taken out of it).
    void deliverOnce(std::atomic<CapturonFrameCallback>& slot);

    // The delivery thread; running until stop().
    void start(std::atomic<CapturonFrameCallback>& slot);
    void stop();
    bool running() const { return m_running; }

    // Frames the source handed to a pass, and frames that reached the callback step (delivered
    // or, with no callback registered, released).
    uint64_t framesIn() const { return m_framesIn; }
    uint64_t framesOut() const { return m_framesOut; }

private:
    std::unique_ptr<PipeAllocator> m_allocator;
    std::vector<std::unique_ptr<PipeLineElem>> m_stages;
    std::mutex m_lock;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_framesIn{0};
    std::atomic<uint64_t> m_framesOut{0};
    std::thread m_thread;
};

} // namespace capturon
