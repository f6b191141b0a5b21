#include "platform/fault_plan_steps.h"

#include <cstdlib>
#include <cstring>

namespace vop {

bool split_step(const std::string& value, planned_call& call, std::string& text) {
  const auto colon = value.find(':');
  if (colon == std::string::npos) return false;
  std::string number = value.substr(0, colon);
  if (const auto hash = number.find('#'); hash != std::string::npos) {
    if (hash >= sizeof call.name) return false;
    std::memcpy(call.name, number.c_str(), hash);
    number = number.substr(hash + 1);
  }
  call.number = std::strtoul(number.c_str(), nullptr, 10);
  const auto dots = number.find("..");
  call.last = dots == std::string::npos ? call.number : std::strtoul(number.substr(dots + 2).c_str(), nullptr, 10);
  text = value.substr(colon + 1);
  return call.number > 0 && call.last >= call.number;
}

bool step_reached(planned_call& call, unsigned long calls_made, const char* name) {
  unsigned long number = calls_made;
  if (call.name[0] != '\0') {
    if (std::strcmp(call.name, name) != 0) return false;
    number = ++call.seen;
  }
  return number >= call.number && number <= call.last;
}

void for_each_plan_item(const std::string& plan, void (*take)(const std::string& key, const std::string& value)) {
  std::size_t begin = 0;
  while (begin <= plan.size()) {
    std::size_t end = plan.find(';', begin);
    if (end == std::string::npos) end = plan.size();
    const std::string item = plan.substr(begin, end - begin);
    if (const auto equals = item.find('='); equals != std::string::npos) {
      take(item.substr(0, equals), item.substr(equals + 1));
    }
    begin = end + 1;
  }
}

}  // namespace vop
