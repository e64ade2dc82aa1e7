#pragma once

#include <QString>

namespace kaliro::frame {

// The proof key of one sign-in: the verifier stays with the client, the challenge
// (its S256 form) goes with the request, so that a code caught on its way back to
// the program is worth nothing to anyone else.
struct PkcePair {
    QString verifier;
    QString challenge;
};

// A fresh verifier of 43 characters from the system's random source, and its challenge.
PkcePair makePkcePair();

// The S256 challenge of a verifier: unpadded Base64URL of its SHA-256.
QString pkceChallenge(const QString& verifier);

}  // namespace kaliro::frame
