// The optional path library "HighSpeedPaths.dll" as this system calls it: an
// entry GetHighSpeedPathsFactory, a factory, a path set and path items.
// Operations marked unused hold their place in the library's tables.
#ifndef VORN_ACCESS_HIGH_SPEED_PATHS_H
#define VORN_ACCESS_HIGH_SPEED_PATHS_H

#include <cstdint>

class iHighSpeedPathItem {
 public:
  virtual const char* GetText() = 0;
  virtual void Unused1() = 0;
  virtual bool IsEmpty() = 0;
  virtual void Dispose() = 0;

 protected:
  ~iHighSpeedPathItem() = default;
};

class iHighSpeedPathSet {
 public:
  // The directory of a kind (9, 7, 1, ...), or null.
  virtual iHighSpeedPathItem* GetPathItem(int kind) = 0;
  virtual void Unused1() = 0;
  virtual void Dispose() = 0;

 protected:
  ~iHighSpeedPathSet() = default;
};

class iHighSpeedPathsFactory {
 public:
  // The path set of a project file; status receives the library's own code.
  virtual iHighSpeedPathSet* OpenProjectPaths(const char* projectPath, int32_t* status) = 0;

 protected:
  ~iHighSpeedPathsFactory() = default;
};

extern "C" {
typedef iHighSpeedPathsFactory* (*GetHighSpeedPathsFactory_t)();
}

#endif
