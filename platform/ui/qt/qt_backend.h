#pragma once
// The Qt 6 Widgets renderer of the component model, seen from outside: a
// backend to install in the application, and screenshots of forms. This
// header shows no Qt type, so screens and the host can include it.
//
//   int argc = ...; char** argv = ...;
//   auto backend = ui::qt::makeBackend(argc, argv);
//   ui::application().setBackend(backend.get());
//   form->showModal();            // a real window with a real modal loop
#include <memory>
#include <string>

#include "ui/backend.h"

namespace ui {
class Form;
}

namespace ui::qt {

// Creates the Qt application object when none exists yet (argc and argv
// must outlive the backend) and a backend that draws forms as Qt windows.
std::unique_ptr<ui::Backend> makeBackend(int& argc, char** argv);

// Writes a PNG of the form as it is shown (the form's widgets are made and
// laid out first when the form was never shown). False when the file cannot
// be written or no Qt backend exists.
bool grab(ui::Form& form, const std::string& path);

// Runs the Qt event loop until the application terminates or no form is
// visible any more (what a host does after showing its first modeless form).
int exec();

} // namespace ui::qt
