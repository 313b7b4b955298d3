// A folder given where files are read stands for the files in it: a set of
// logs rolled over into one folder is read as one input after another.
#ifndef SQLGLEAN_IO_FOLDER_FILES_H_
#define SQLGLEAN_IO_FOLDER_FILES_H_

#include <string>
#include <vector>

namespace sqlglean::io {

// Whether `path` names a folder (a link to one too).
bool IsFolder(const std::string& path);

// The paths of the regular files in the folder at `path` (links to regular
// files too), each `path` joined to its name, sorted by name in byte order.
// Hidden files (a name starting with '.') are left out, and so is whatever
// is not a regular file: subfolders are not looked into. 0, or the error
// (errno) that kept the folder from being listed. May throw std::bad_alloc.
int ListFolderFiles(const std::string& path, std::vector<std::string>& files);

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_FOLDER_FILES_H_
