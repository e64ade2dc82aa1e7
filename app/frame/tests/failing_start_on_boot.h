/*
 * A test double whose setUp throws, so a test can check that start-up logs the error and goes on.
 */
#pragma once

#include "app/frame/platform/start_on_boot.h"

#include <stdexcept>

namespace kaliro::frame::test_support {

// A start-on-boot facility whose registration fails.
class FailingStartOnBoot : public StartOnBoot {
public:
    void setUp(const StartOnBootApp&) override { throw std::runtime_error("no autostart here"); }
    bool isEnabled() override { return false; }
    void enable() override {}
    void disable() override {}
};

}  // namespace kaliro::frame::test_support
