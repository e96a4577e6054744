// Base of a windowed application: its context, name and positional options.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vos::ui {

class WindowedAppContext;

// The constructor leaves options() empty; it has entries only after set_options() is given some.
class WindowedApp {
 public:
  // The context is kept by reference, so it must outlive the app; the strings and the list are
  // taken by value and moved in.
  WindowedApp(WindowedAppContext& context, std::string name, std::string positional_usage = {},
              std::vector<std::string> positional_options = {})
      : context_(context),
        name_(std::move(name)),
        positional_usage_(std::move(positional_usage)),
        positional_options_(std::move(positional_options)) {}
  // Virtual so that a derived app can be deleted through a WindowedApp pointer. It does not call
  // OnDestroy().
  virtual ~WindowedApp() = default;

  WindowedAppContext& app_context() const { return context_; }
  const std::string& name() const { return name_; }
  const std::string& positional_usage() const { return positional_usage_; }
  const std::vector<std::string>& positional_options() const { return positional_options_; }
  const std::map<std::string, std::string>& options() const { return options_; }
  // Replaces the whole map instead of merging: names set earlier and absent from the new map are
  // gone.
  void set_options(std::map<std::string, std::string> options) { options_ = std::move(options); }

  virtual bool OnInitialize() = 0;
  // Unlike OnInitialize(), this may be left out by a derived class; the default does nothing.
  virtual void OnDestroy() {}

 private:
  WindowedAppContext& context_;
  std::string name_;
  std::string positional_usage_;
  std::vector<std::string> positional_options_;
  std::map<std::string, std::string> options_;
};

// Pairs positional arguments with option names by index (a later pair for a name overwrites).
std::map<std::string, std::string> PairPositionalOptions(const std::vector<std::string>& names,
                                                         const std::vector<std::string>& values);

}  // namespace vos::ui
