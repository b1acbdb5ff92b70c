#pragma once

// The whole storage namespace: data folders, log, archive database, password hashes, streams.
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVLog.h"
#include "LMVStream.h"
#include "PasswordHash.h"
