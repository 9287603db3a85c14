#pragma once
// Extended attributes of an open file, on file systems that may lack them. Whether a file
// system keeps any is asked once, with a read of one name, before the first list; a share
// that answers "not supported", or fails a call outright, is taken to have none from then on,
// so no later step waits for it again.
#include <optional>
#include <string>
#include <vector>

namespace kiv {

std::vector<std::string> AttributeNames(int fd);
std::optional<std::string> GetAttribute(int fd, const std::string& name);
// false when it could not be set (or the file system keeps no attributes).
bool SetAttribute(int fd, const std::string& name, const std::string& value);
// Removes an attribute; true when it is gone (or was never there).
bool RemoveAttribute(int fd, const std::string& name);
// Whether fd's file system keeps attributes, as far as has been learnt.
bool KeepsAttributes(int fd);

}  // namespace kiv
