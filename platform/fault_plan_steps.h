// How both backends' fault plans read their text (see fault_plan.cpp in
// each): the items, and which call a step is for. Part of the program built
// for the fault-injection tests only.
#pragma once

#include <string>

namespace vop {

// The Nth of all calls, or the Kth of the calls of one name; or every one
// from the Nth (Kth) to the Mth.
struct planned_call {
  unsigned long number = 0;
  unsigned long last = 0;  // the last one of a range, else the same
  char name[32] = {};      // empty: all calls count
  unsigned long seen = 0;  // calls of that name so far
};

// "N:TEXT", "NAME#K:TEXT", "N..M:TEXT" or "NAME#K..M:TEXT" into the call and
// the text after the colon; false for anything else.
bool split_step(const std::string& value, planned_call& call, std::string& text);

// Whether the call now made (the calls_made-th, of that name) is one the
// step is for.
bool step_reached(planned_call& call, unsigned long calls_made, const char* name);

// Hands each "key=value" item of the plan (items separated by ";") to take.
void for_each_plan_item(const std::string& plan, void (*take)(const std::string& key, const std::string& value));

}  // namespace vop
