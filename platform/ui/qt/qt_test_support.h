#pragma once
// What the renderer's test programs share: one Qt backend for the whole
// program, installed as the application's backend, and where screenshots go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/qt/qt_backend.h"

namespace qt_test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char arg0[] = "velta_ui_qt_test";
        static char* argv[] = {arg0, nullptr};
        backend_ = ui::qt::makeBackend(argc, argv);
        ui::application().setBackend(backend_.get());
    }
    void TearDown() override {
        ui::application().setBackend(nullptr);
        backend_.reset();
    }

private:
    std::unique_ptr<ui::Backend> backend_;
};

inline const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A PNG path in the screenshot folder (VELTA_SCREENSHOT_DIR, else ./screenshots).
inline std::string shotPath(const std::string& name) {
    const char* dir = std::getenv("VELTA_SCREENSHOT_DIR");
    std::filesystem::path p = dir && *dir ? dir : "screenshots";
    std::filesystem::create_directories(p);
    return (p / (name + ".png")).string();
}

} // namespace qt_test
