#pragma once

// What kind of thing stopped an update check or download: the user is told what to do about it.
enum class UpdateFailure {
    connection, // the server could not be reached, or answered with an error
    timeout, // the server stalled, or did not finish within the deadline
    signature, // what the feed offers is not signed with our release key
    refused, // the feed or the download is not what was signed (length, digest)
    insecure, // an address, or a redirect, that is not https
    archive, // the signed archive cannot be unpacked as it is (an unsafe member, too large, no program)
    local, // this computer could not keep the update (disk, folders, the current link)
};
