// SPDX-License-Identifier: MIT

#include "library/host_runtime.h"

#include <cstdlib>
#include <new>

namespace korvel {
namespace library {
namespace {

// Process-wide runtime state shared by every function below. Nothing here is per-record, so the
// counters and faults cover all records at once.
ModuleState moduleState;
RuntimeActivity activity;
RuntimeFaults faults;

}  // namespace

ModuleState* CurrentModuleState() { return &moduleState; }

int InitExtensionModule(ExtensionModuleRecord& record, ModuleHandle module) {
  ++activity.initializations;
  // The counter goes up before the fault check, so a refused registration still counts. The
  // refusal returns before any field is written, which leaves the record as it was.
  if (faults.failInitialization) return 0;
  record.initialized = true;
  record.terminated = false;
  record.module = module;
  return 1;
}

void TermExtensionModule(ExtensionModuleRecord& record, int /*everyModule*/) {
  ++activity.terminations;
  // Pops and destroys the objects newest first. A zero-initialised record has a null list, so the
  // loop does nothing. Each object is released with std::free, so its memory must come from
  // AllocateRuntimeMemory.
  while (record.libraries != nullptr) {
    LibraryObject* object = record.libraries;
    record.libraries = object->next;
    object->~LibraryObject();
    std::free(object);
  }
  record.initialized = false;
  record.terminated = true;
}

void* AllocateRuntimeMemory(std::size_t bytes) {
  ++activity.allocations;
  // The request is counted before the fault check, so denied requests count as well.
  if (faults.failAllocation) return nullptr;
  return std::malloc(bytes);
}

void ConstructLibraryObject(void* memory, ExtensionModuleRecord& record, int options) {
  ++activity.constructions;
  // The new object is pushed at the head and points to the previous head, which keeps the list
  // newest first.
  record.libraries = new (memory) LibraryObject{&record, record.libraries, options};
}

const RuntimeActivity& Activity() { return activity; }

void SetFaults(const RuntimeFaults& newFaults) { faults = newFaults; }

void ResetRuntime() {
  // Only the counts and faults are reset; moduleState and any registration record keep their
  // contents.
  activity = RuntimeActivity();
  faults = RuntimeFaults();
}

}  // namespace library
}  // namespace korvel
