// The program's version as the build gives it to the tests (tests/CMakeLists.txt), and
// versions made from it, so that a new version changes no test.
function fromBuild() {
  const version = process.env.MIRVANE_VERSION ?? '';
  if (!/^\d+\.\d+\.\d+$/.test(version)) throw new Error('MIRVANE_VERSION must hold the build\'s version');
  return version;
}

export const VERSION = fromBuild();

const [major, minor, patch] = VERSION.split('.').map(Number);

// A version before this one, its major one lower.
export const OLDER_VERSION = `${major - 1}.${minor}.${patch}`;

// Just before this one, read as numbers: the last patch of the minor before (7.6.9 for
// 7.7.0), where a comparison of text would see a 9 against a 0.
export const JUST_BEFORE = patch > 0 ? `${major}.${minor}.${patch - 1}`
  : minor > 0 ? `${major}.${minor - 1}.9` : `${major - 1}.9.9`;
