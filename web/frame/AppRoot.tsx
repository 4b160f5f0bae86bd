import { BrowserRouter } from 'react-router-dom';
import { AppRoutes } from './routes';

/** The router and everything below it; boot wraps this in the error boundary and the query cache. */
export function AppRoot() {
  return (
    <BrowserRouter>
      <AppRoutes />
    </BrowserRouter>
  );
}
