import { describe, expect, it } from 'vitest';
import { codeError, friendlyError, memberError } from './errors';
import { ApiError } from './request';

describe('friendlyError', () => {
  it.each([
    [null, 'Something went wrong.'],
    [undefined, 'Something went wrong.'],
    [new ApiError('invalid_credentials', 401, {}), 'Wrong email or password.'],
    [new ApiError('admin_only', 403, {}), 'Only workspace admins can do that.'],
    [new ApiError('already_member', 409, {}), 'That person is already in this team.'],
    [new ApiError('http_502', 502, {}), 'Server error (502). Try again.'],
    [new ApiError('some_new_code', 400, {}), 'Something went wrong. Try again.'],
    [new TypeError('Failed to fetch'), 'Something went wrong. Try again.'],
    [{ message: 'toString' }, 'Something went wrong. Try again.'],
    ['a bare string', 'Something went wrong. Try again.'],
  ])('%o → %s', (error, text) => {
    expect(friendlyError(error)).toBe(text);
  });
});

describe('memberError', () => {
  it.each([
    ['last_admin', "You can't remove or demote the last admin."],
    ['admin_only', 'Only admins can do that.'],
    ['resend_too_soon', 'That invite was just sent — wait a minute before sending it again.'],
    ['not_a_member', "You aren't a member of that workspace."],
    ['http_500', 'Server error (500). Try again.'],
    ['', 'Something went wrong. Try again.'],
  ])('%s → %s', (code, text) => {
    expect(memberError(code)).toBe(text);
  });
});

describe('codeError', () => {
  it.each([
    ['rate_limited', 'Too many requests. Try again in a moment.'],
    ['email_in_use', 'That email is already used by another account.'],
    ['no_such_code', 'Something went wrong. Try again.'],
    ['', 'Something went wrong. Try again.'],
    [null, 'Something went wrong. Try again.'],
  ])('%s → %s', (code, text) => {
    expect(codeError(code)).toBe(text);
  });
});
