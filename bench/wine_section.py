"""The section of docs/benchmarks.md that bench/wine writes and bench/run keeps."""
HEADING = '## Measured under Wine'


def taken_from(text):
    """The Wine section of a report, with its trailing newline, or ''."""
    start = text.find(HEADING)
    if start < 0:
        return ''
    end = text.find('\n## ', start + len(HEADING))
    return text[start:] if end < 0 else text[start:end + 1]


def put_into(text, section):
    """The report with its Wine section replaced by section, or section added."""
    old = taken_from(text)
    if old:
        return text.replace(old, section)
    return text.rstrip('\n') + '\n\n' + section
