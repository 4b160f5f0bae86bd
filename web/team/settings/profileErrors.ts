/** The keyed text for a failed status or photo request. */
export function profileErrorKey(code: string): string {
  switch (code) {
    case 'invalid_status':
    case 'invalid_status_expiry':
    case 'no_file':
      return `profile.err.${code}`;
    case 'invalid_avatar':
    case 'file_too_large':
      return 'profile.err.invalid_avatar';
    default:
      return 'profile.err.default';
  }
}
