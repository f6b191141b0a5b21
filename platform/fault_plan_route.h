// The routed call of both backends' fault plans (see fault_plan.cpp in each),
// written once: route<Plan, field> points the entry field of the backend's
// table at a function that counts the call and, where the plan says so,
// fails it or makes it move fewer bytes. Part of the program built for the
// fault-injection tests only.
//
// Plan is the backend's plan, a type with these static members:
//   calls()                    the table the plan rewires, direct()
//                              the system's own calls;
//   fault_for_next_call(name)  counts the call; the error it is to fail
//                              with, short_transfer, no_transfer or 0;
//   call_returned(name)        what the plan does once the call returned,
//                              before the program sees its result;
//   set_error(error)           leaves the error where the system would;
//   failed<Result>()           the answer of a failed call,
//   failure_marker<Result>()   the same for a call whose failure has a
//                              value of its own (MAP_FAILED, an invalid
//                              handle);
//   moved_nothing<Result>(arguments)  the answer of a transfer that moves
//                              no byte, given its arguments as a tuple.
#pragma once

#include <tuple>

namespace vop {

// How a failing call behaves besides its error.
enum class failure_kind {
  not_made,        // the call does not take place and answers failed()
  marked_failure,  // the same, answering failure_marker()
  made_all_same,   // the call takes place and then reports its failure (a close)
  may_be_short,    // SHORT moves at most half the bytes (the third argument), NOTHING none
};

template <typename Plan, auto field, failure_kind kind>
struct routed_call;

// Both systems' calls have one calling convention on the 64-bit targets, so
// one function type matches every entry.
template <typename Plan, typename Calls, typename Result, typename... Arguments, Result (*Calls::*field)(Arguments...),
          failure_kind kind>
struct routed_call<Plan, field, kind> {
  static inline const char* name = nullptr;

  static Result call(Arguments... arguments) {
    const Result result = made(Plan::fault_for_next_call(name), arguments...);
    Plan::call_returned(name);
    return result;
  }

  template <typename Error>
  static Result made(Error error, Arguments... arguments) {
    const auto direct = Plan::direct().*field;
    if (error == 0) return direct(arguments...);
    if (error == Plan::short_transfer || error == Plan::no_transfer) {
      if constexpr (kind == failure_kind::may_be_short) {
        std::tuple<Arguments...> shortened(arguments...);
        if (error == Plan::no_transfer) return Plan::template moved_nothing<Result>(shortened);
        auto& count = std::get<2>(shortened);
        if (count > 1) count /= 2;
        return std::apply(direct, shortened);
      }
      return direct(arguments...);
    }
    if constexpr (kind == failure_kind::made_all_same) direct(arguments...);
    Plan::set_error(error);
    if constexpr (kind == failure_kind::marked_failure) {
      return Plan::template failure_marker<Result>();
    } else {
      return Plan::template failed<Result>();
    }
  }
};

template <typename Plan, auto field, failure_kind kind = failure_kind::not_made>
void route(const char* name) {
  routed_call<Plan, field, kind>::name = name;
  Plan::calls().*field = routed_call<Plan, field, kind>::call;
}

}  // namespace vop
