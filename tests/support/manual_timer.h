#pragma once

#include "app/base/single_shot_timer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kaliro::testenv {

// A timer the test fires. It remembers every wait it was started with and how often
// it was asked whether it runs; its record stays readable after the code under test
// took the timer over.
class ManualTimer : public SingleShotTimer {
public:
    struct Record {
        std::vector<std::chrono::milliseconds> starts;
        bool active = false;
        // The node tests' tick asks once per result it takes: a count of results.
        int activeQueries = 0;
        std::function<void()> onTimeout;

        void fire()
        {
            active = false;
            onTimeout();
        }
    };

    ManualTimer() : ManualTimer(std::make_shared<Record>()) {}
    explicit ManualTimer(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

    void setOnTimeout(std::function<void()> onTimeout) override { m_record->onTimeout = std::move(onTimeout); }
    void start(std::chrono::milliseconds wait) override
    {
        m_record->starts.push_back(wait);
        m_record->active = true;
    }
    void stop() override { m_record->active = false; }
    bool isActive() const override
    {
        ++m_record->activeQueries;
        return m_record->active;
    }

    void fire() { m_record->fire(); }
    // Read without counting as a question.
    const Record& record() const { return *m_record; }

private:
    std::shared_ptr<Record> m_record;
};

}  // namespace kaliro::testenv
