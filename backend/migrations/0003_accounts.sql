-- Accounts: the profile of every account, the short business ID, linking
-- an existing account as an employee, and the two lookups made before the
-- caller belongs to a business.

-- profiles follows the platform's accounts: id, e-mail and the full name
-- given in the sign-up metadata.

begin;

create function public.sync_profile()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    insert into public.profiles (id, email, full_name)
    values (new.id::text, new.email, new.raw_user_meta_data ->> 'full_name')
    on conflict (id) do update
        set email = excluded.email,
            full_name = coalesce(excluded.full_name, public.profiles.full_name);
    return new;
end
$$;
revoke execute on function public.sync_profile() from public, anon, authenticated;

create trigger on_auth_user_created after insert on auth.users
    for each row execute function public.sync_profile();
create trigger on_auth_user_updated after update of email, raw_user_meta_data on auth.users
    for each row execute function public.sync_profile();

-- The short business ID: six characters without look-alikes (0/O, 1/I),
-- drawn until unused; the unique key settles two inserts racing.
create function public.new_short_business_id()
returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    alphabet constant text := 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
    candidate text;
begin
    loop
        candidate := '';
        for i in 1..6 loop
            candidate := candidate || substr(alphabet, 1 + floor(random() * 32)::int, 1);
        end loop;
        exit when not exists (select 1 from public.businesses b where b.business_id = candidate);
    end loop;
    return candidate;
end
$$;
revoke execute on function public.new_short_business_id() from public, anon, authenticated;

create function public.businesses_fill_short_id()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if new.business_id is null or new.business_id = '' then
        new.business_id := public.new_short_business_id();
    end if;
    return new;
end
$$;
revoke execute on function public.businesses_fill_short_id() from public, anon, authenticated;

create trigger businesses_fill_short_id before insert on public.businesses
    for each row execute function public.businesses_fill_short_id();

-- Makes the registered account with that e-mail a member of the business
-- with one of the four roles below owner. Only the business's owner may
-- call it, and every check comes before the write.
create function public.link_existing_employee(p_email text, p_business_id text, p_role text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
    account text;
begin
    if auth.uid() is null
       or p_business_id is null
       or p_business_id not in (select public.owned_business_ids()) then
        raise exception 'Only the owner of the business can link employees' using errcode = '42501';
    end if;
    if p_role is null or p_role not in ('manager', 'cashier', 'staff', 'delivery') then
        raise exception 'Invalid role: %', coalesce(p_role, '') using errcode = 'P0001';
    end if;
    select u.id::text into account from auth.users u where lower(u.email) = lower(p_email) limit 1;
    if account is null then
        raise exception 'No account is registered with %', coalesce(p_email, '') using errcode = 'P0001';
    end if;
    if account = p_business_id then
        raise exception 'The owner cannot be linked as an employee' using errcode = 'P0001';
    end if;
    insert into public.business_members (business_id, user_id, role)
    values (p_business_id, account, p_role)
    on conflict (business_id, user_id) do update set role = excluded.role;
end
$$;
revoke execute on function public.link_existing_employee(text, text, text) from public, anon;
grant execute on function public.link_existing_employee(text, text, text) to authenticated, service_role;

-- Employee sign-in: the business's id for the short ID it was given, to a
-- signed-in account that may not be a member yet. One exact value in, one
-- id out: nothing can be listed.
create function public.business_id_for_code(p_code text)
returns text
language sql stable security definer
set search_path = ''
as $$
    select b.id from public.businesses b where b.business_id = p_code limit 1
$$;
revoke execute on function public.business_id_for_code(text) from public, anon;
grant execute on function public.business_id_for_code(text) to authenticated, service_role;

-- Registration: whether an e-mail address already has an account
-- ('account') or names a business ('business'), before signing up. It
-- tells no id and no other column.
create function public.registered_email(p_email text)
returns text
language sql stable security definer
set search_path = ''
as $$
    select case
        when exists (select 1 from public.profiles p where lower(p.email) = lower(p_email)) then 'account'
        when exists (select 1 from public.businesses b where lower(b.email) = lower(p_email)) then 'business'
    end
$$;
revoke execute on function public.registered_email(text) from public;
grant execute on function public.registered_email(text) to anon, authenticated, service_role;

commit;
