#pragma once
// The header that carries the session token the server issued at sign-in.
// Client and server read the name from here, so the two cannot drift apart.
inline constexpr char SessionTokenHeader[] = "X-Session-Token";
