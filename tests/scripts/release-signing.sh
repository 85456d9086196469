#!/usr/bin/env bash
# Signing as scripts/release does it (packaging/sign), with a throw-away CA and code-signing
# certificate made here by openssl: the signed program and installer verify against that CA, the
# password shows nowhere in what signing prints, and a file changed after signing fails.
# Usage: release-signing.sh RELEASE_DIR   (the output of scripts/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
release=$(readlink -f "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
cd "$dir"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Sorvane test CA" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
    -subj "/CN=Sorvane test signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile signer.ext -out signer.pem 2>/dev/null
password="test-$RANDOM-$RANDOM"
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
    -passout "pass:$password"

cp "$release/win32/sorvanectl.exe" "$release"/sorvane-*-win32.msi .
files=(sorvanectl.exe sorvane-*-win32.msi)
SORVANE_SIGN_PKCS12=$dir/signer.p12 SORVANE_SIGN_PASSWORD=$password \
    "$root/packaging/sign" "${files[@]}" >sign.out 2>&1 || { cat sign.out; fail "signing"; }
! grep -qF "$password" sign.out || fail "signing printed the password"
for file in "${files[@]}"; do
    osslsigncode verify -CAfile ca.pem -in "$file" >verify.out 2>&1 ||
        { cat verify.out; fail "$file does not verify against the CA"; }
    echo "$file: signature verified"
done
# A wrong password signs nothing.
! SORVANE_SIGN_PKCS12=$dir/signer.p12 SORVANE_SIGN_PASSWORD=wrong \
    "$root/packaging/sign" sorvanectl.exe >/dev/null 2>&1 || fail "a wrong password signed"

# One byte of the program's code changed after signing.
text=$(x86_64-w64-mingw32-objdump -h sorvanectl.exe | awk '$2 == ".text" { print $6; exit }')
[ -n "$text" ] || fail "no code section in sorvanectl.exe"
offset=$((16#$text + 4096))
python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(int(sys.argv[2])); b = f.read(1)[0]; f.seek(-1, 1); f.write(bytes([b ^ 0xFF]))' sorvanectl.exe "$offset"
! osslsigncode verify -CAfile ca.pem -in sorvanectl.exe >verify.out 2>&1 ||
    fail "a program changed after signing still verifies"
echo "tampered sorvanectl.exe: verification fails"
