#include "io/folder_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace sqlglean::io {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::path(path), error);
}

int ListFolderFiles(const std::string& path, std::vector<std::string>& files) {
  std::error_code error;
  fs::directory_iterator entry(fs::path(path), error);
  if (error) return error.value();
  std::vector<std::string> names;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code kind_error;
    // Follows a link: one to a regular file is read, one that dangles is not.
    if (!entry->is_regular_file(kind_error)) continue;
    names.push_back(std::move(name));
  }
  if (error) return error.value();
  // Byte order, as a glob sorts under LC_ALL=C: the order the files are
  // read in does not depend on the locale.
  std::sort(names.begin(), names.end());
  const std::string folder = path.ends_with('/') ? path : path + '/';
  files.clear();
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back(folder + name);
  return 0;
}

}  // namespace sqlglean::io
