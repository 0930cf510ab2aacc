"""Facts about the machine and the build that go beside the figures."""
import json
import os
import platform
import re
import shlex
import subprocess
from pathlib import Path


def _first_line(argv):
    try:
        out = subprocess.run(argv, capture_output=True, text=True)
    except OSError:
        return 'not found'
    return (out.stdout or out.stderr).strip().splitlines()[0]


def _cpu_model():
    for line in Path('/proc/cpuinfo').read_text().splitlines():
        if line.startswith('model name'):
            return line.split(':', 1)[1].strip()
    return platform.machine()


def _os_name():
    for line in Path('/etc/os-release').read_text().splitlines():
        if line.startswith('PRETTY_NAME='):
            return line.split('=', 1)[1].strip('"')
    return platform.system()


def _cache(build):
    values = {}
    for line in (build / 'CMakeCache.txt').read_text().splitlines():
        if match := re.match(r'^([A-Za-z_]+):[A-Z]+=(.*)$', line):
            values[match[1]] = match[2]
    return values


def _compile_flags(build):
    """The flags main.cpp was compiled with, without paths and file names."""
    for entry in json.loads((build / 'compile_commands.json').read_text()):
        if entry['file'].endswith('src/system/posix/main.cpp'):
            words = shlex.split(entry['command'])[1:]
            kept, skip = [], False
            for word in words:
                if skip:
                    skip = False
                elif word in ('-o', '-c', '-isystem', '-I'):
                    skip = True
                elif not word.startswith(('-I', '/')):
                    kept.append(word)
            return ' '.join(kept)
    return 'unknown'


def _link_line(build):
    """The link command with libraries named by file name only."""
    words = shlex.split((build / 'CMakeFiles' / 'mirvane.dir' / 'link.txt').read_text())[1:]
    return ' '.join(os.path.basename(word) if '/' in word else word for word in words)


def _shared_libraries(exe):
    out = subprocess.run(['ldd', str(exe)], capture_output=True, text=True).stdout
    return ', '.join(line.split()[0] for line in out.splitlines() if '=>' in line)


def loadavg():
    return ' '.join(Path('/proc/loadavg').read_text().split()[:3])


def facts(build, exe):
    cache = _cache(build)
    build_type = cache.get('CMAKE_BUILD_TYPE', '')
    compiler = cache.get('CMAKE_CXX_COMPILER', 'c++')
    return {
        'CPU': f'{os.cpu_count()} cores, {_cpu_model()}',
        'Kernel': f'{platform.system()} {platform.release()} {platform.machine()}',
        'System': _os_name(),
        'Compiler': _first_line([compiler, '--version']),
        'Build type': build_type,
        'Compile flags (main.cpp)': _compile_flags(build),
        'Link command': _link_line(build),
        'Shared libraries': _shared_libraries(exe),
        'Tools': '; '.join(_first_line(argv) for argv in (
            ['wrk', '-v'], ['hyperfine', '--version'], ['nginx', '-v'], ['/usr/bin/python3', '--version'],
            ['ps', '--version'], ['/usr/bin/time', '--version'])),
    }
